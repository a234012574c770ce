#include "SettledFiles.h"

#include <QFileInfo>
#include <algorithm>

namespace Reelprep {

namespace {

// Leaves out `path` and everything below it.
template <typename Value> void removeUnder(QHash<QString, Value>& hash, const QString& path) {
    const QString below = path + QLatin1Char('/');
    for (auto entry = hash.begin(); entry != hash.end();) {
        if (entry.key() == path || entry.key().startsWith(below)) {
            entry = hash.erase(entry);
        } else {
            ++entry;
        }
    }
}

} // namespace

SettledFiles::SettledFiles(std::chrono::milliseconds quietPeriod, QObject* parent)
    : QObject(parent), m_quietPeriod(quietPeriod) {
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SettledFiles::onDue);
}

SettledFiles::Stamp SettledFiles::stampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        return {};
    }
    return {info.size(), info.lastModified()};
}

void SettledFiles::touch(const QString& path) {
    m_waiting.insert(path, {stampOf(path), m_clock.elapsed() + m_quietPeriod.count()});
    schedule();
}

void SettledFiles::forget(const QString& path) {
    removeUnder(m_waiting, path);
    removeUnder(m_handedOver, path);
    schedule();
}

void SettledFiles::onDue() {
    const qint64 now = m_clock.elapsed();
    QStringList ready;
    for (auto entry = m_waiting.begin(); entry != m_waiting.end();) {
        if (entry->due > now) {
            ++entry;
            continue;
        }
        const Stamp stamp = stampOf(entry.key());
        if (stamp.size < 0) {
            entry = m_waiting.erase(entry); // gone without a word (or no longer a file)
        } else if (stamp != entry->stamp) {
            // Still changing, though nothing closed it: wait on.
            *entry = {stamp, now + m_quietPeriod.count()};
            ++entry;
        } else {
            const auto handedOver = m_handedOver.constFind(entry.key());
            if (handedOver == m_handedOver.constEnd() || *handedOver != stamp) {
                m_handedOver.insert(entry.key(), stamp);
                ready << entry.key();
            }
            entry = m_waiting.erase(entry);
        }
    }
    schedule();
    if (!ready.isEmpty()) {
        std::sort(ready.begin(), ready.end());
        emit settled(ready);
    }
}

void SettledFiles::schedule() {
    if (m_waiting.isEmpty()) {
        m_timer.stop();
        return;
    }
    qint64 due = m_waiting.cbegin()->due;
    for (const Waiting& waiting : std::as_const(m_waiting)) {
        due = std::min(due, waiting.due);
    }
    m_timer.start(int(std::max<qint64>(0, due - m_clock.elapsed())));
}

} // namespace Reelprep
