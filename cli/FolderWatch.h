#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace Reelprep {

// Tells which files in a folder (and, when recursive, the folders below it) were written and
// closed, or moved in, and which went away, through inotify: Qt's own file watcher cannot tell
// a file that is still being written from one that is done. A file still open for writing is
// not reported; one that is written and closed several times is reported each time.
// Created and used on one thread, whose event loop reads the inotify descriptor; nothing here
// blocks. start() returns false, with errorString(), when the folder cannot be watched.
class FolderWatch : public QObject {
    Q_OBJECT

public:
    struct Options {
        bool recursive = false;
        // Which sub-folders are watched (given their absolute path); all when unset.
        std::function<bool(const QString& folder)> entersFolder;
    };

    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts watching `folder` (absolute); once per object.
    bool start(const QString& folder, const Options& options);
    const QString& errorString() const { return m_error; }

signals:
    // Closed after writing, or moved or renamed into a watched folder.
    void fileWritten(const QString& path);
    // Removed, or moved out (a folder moved out stands for everything below it).
    void fileGone(const QString& path);
    // A sub-folder that appeared and is watched from now on, with the ones below it; the files
    // already in it are the receiver's to list.
    void folderAdded(const QString& folder);
    // The kernel's queue ran over and events were lost: the receiver lists the folder again.
    void overflowed();
    // The watched folder itself was removed, moved or unmounted; nothing more is reported.
    void folderGone(const QString& folder);

private:
    void onReadable();
    void handleEvent(int watch, unsigned mask, const QString& name);
    // Watches `folder` and, when recursive, the folders below it; false when `folder` itself
    // cannot be watched.
    bool addTree(const QString& folder);
    // Stops watching `folder` and everything below it.
    void removeTree(const QString& folder);
    void end();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    Options m_options;
    QString m_root;
    int m_rootWatch = -1;
    QHash<int, QString> m_folders; // watch descriptor -> absolute folder path
    QString m_error;
    bool m_ended = false;
};

} // namespace Reelprep
