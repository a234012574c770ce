#include "FolderWatch.h"

#include <QDirIterator>
#include <QFile>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace Reelprep {

namespace {

// IN_CLOSE_WRITE and IN_MOVED_TO both: a copy that ends in a rename gives only the second.
// IN_CREATE only for folders (a new file is reported once it is closed).
constexpr unsigned WatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                   IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                   IN_EXCL_UNLINK;

// Room for many events per read.
constexpr std::size_t BufferBytes = std::size_t{64} * 1024;

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {}

FolderWatch::~FolderWatch() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool FolderWatch::start(const QString& folder, const Options& options) {
    m_options = options;
    m_root = folder;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        m_error = QStringLiteral("inotify cannot be used: %1").arg(errnoText());
        return false;
    }
    if (!addTree(folder)) {
        return false;
    }
    m_rootWatch = m_folders.key(folder, -1);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::onReadable);
    return true;
}

bool FolderWatch::addTree(const QString& folder) {
    const int watch =
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), WatchedEvents);
    if (watch < 0) {
        m_error = QStringLiteral("\"%1\" cannot be watched: %2").arg(folder, errnoText());
        return false;
    }
    // The same descriptor again means a link back to a folder already watched.
    if (m_folders.contains(watch)) {
        return true;
    }
    m_folders.insert(watch, folder);
    if (m_options.recursive) {
        QDirIterator subFolders(folder, QDir::Dirs | QDir::NoDotAndDotDot);
        while (subFolders.hasNext()) {
            const QString subFolder = subFolders.next();
            if (!m_options.entersFolder || m_options.entersFolder(subFolder)) {
                addTree(subFolder); // one that cannot be watched is left out, as a listing would
            }
        }
    }
    return true;
}

void FolderWatch::removeTree(const QString& folder) {
    const QString below = folder + QLatin1Char('/');
    for (auto entry = m_folders.begin(); entry != m_folders.end();) {
        if (entry.value() == folder || entry.value().startsWith(below)) {
            ::inotify_rm_watch(m_fd, entry.key());
            entry = m_folders.erase(entry);
        } else {
            ++entry;
        }
    }
}

void FolderWatch::onReadable() {
    alignas(struct inotify_event) std::array<char, BufferBytes> buffer{};
    while (!m_ended) {
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        if (length <= 0) {
            return; // EAGAIN: all read
        }
        for (ssize_t offset = 0; offset < length && !m_ended;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(&buffer[offset]);
            const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
            handleEvent(event->wd, event->mask, name);
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
}

void FolderWatch::handleEvent(int watch, unsigned mask, const QString& name) {
    if ((mask & IN_Q_OVERFLOW) != 0) {
        emit overflowed();
        return;
    }
    if (watch == m_rootWatch && (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
        end();
        return;
    }
    const auto folder = m_folders.constFind(watch);
    if (folder == m_folders.constEnd()) {
        return; // a folder no longer watched: its last events
    }
    if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
        // A sub-folder gone; its parent reports it too, under its name.
        removeTree(folder.value());
        return;
    }
    const QString path = folder.value() + QLatin1Char('/') + name;
    if ((mask & IN_ISDIR) != 0) {
        if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0 && m_options.recursive &&
            (!m_options.entersFolder || m_options.entersFolder(path)) && addTree(path)) {
            emit folderAdded(path);
        } else if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
            removeTree(path);
            emit fileGone(path);
        }
        return;
    }
    if ((mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0) {
        emit fileWritten(path);
    } else if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        emit fileGone(path);
    }
}

void FolderWatch::end() {
    m_ended = true;
    m_notifier->setEnabled(false);
    emit folderGone(m_root);
}

} // namespace Reelprep
