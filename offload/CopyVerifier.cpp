#include "CopyVerifier.h"

#include "UncachedRead.h"
#include "Xxh64.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Reelprep {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The partial file under its own name, never replacing a file there, with the folder flushed
// so that the name survives a power cut; "" or why not.
QString renameIntoPlace(const QString& partialPath, const QString& finalPath) {
    const QByteArray from = QFile::encodeName(partialPath);
    const QByteArray to = QFile::encodeName(finalPath);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        // Some file systems (older FUSE ones) take no flags: look first, then rename.
        if (errno != EINVAL) {
            return systemError();
        }
        if (QFileInfo::exists(finalPath) || QFileInfo(finalPath).isSymLink()) {
            return QString::fromLocal8Bit(std::strerror(EEXIST));
        }
        if (::rename(from.constData(), to.constData()) != 0) {
            return systemError();
        }
    }
    const int folder = ::open(QFile::encodeName(QFileInfo(finalPath).path()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = folder >= 0 && ::fsync(folder) == 0;
    QString error = flushed ? QString() : systemError();
    if (folder >= 0) {
        ::close(folder);
    }
    return error;
}

} // namespace

CopyVerifier::CopyVerifier() : m_thread([this] { work(); }) {}

CopyVerifier::~CopyVerifier() {
    finish();
}

void CopyVerifier::verify(Copy copy) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(copy));
    }
    m_queued.notify_one();
}

void CopyVerifier::finish() {
    {
        std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_queued.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CopyVerifier::work() {
    for (;;) {
        Copy copy;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return m_finishing || !m_queue.empty(); });
            if (m_queue.empty()) {
                return;
            }
            copy = std::move(m_queue.front());
            m_queue.pop_front();
        }
        settle(copy);
    }
}

void CopyVerifier::settle(const Copy& copy) {
    const UncachedRead::Result back = UncachedRead::xxh64Of(copy.partialPath);
    QString problem;
    if (!back.read) {
        problem = QStringLiteral("cannot be read back: ") + back.error;
    } else if (back.size != copy.card.size || back.xxh64 != copy.card.xxh64) {
        problem = QStringLiteral("reads back different from the card (xxh64 %1, the card's %2)")
                      .arg(Xxh64::hexText(back.xxh64), Xxh64::hexText(copy.card.xxh64));
    } else if (const QString error = renameIntoPlace(copy.partialPath, copy.finalPath);
               !error.isEmpty()) {
        problem = QStringLiteral("cannot be given its name: ") + error;
    }
    std::lock_guard lock(m_mutex);
    if (problem.isEmpty()) {
        RollFile verified = copy.card;
        verified.hashDate = QDateTime::currentDateTimeUtc();
        m_verified.append(verified);
    } else {
        QFile::remove(copy.partialPath);
        m_problems.append(copy.finalPath + QStringLiteral(": ") + problem);
    }
}

} // namespace Reelprep
