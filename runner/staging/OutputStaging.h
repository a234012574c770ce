#pragma once

#include "LockedFile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <future>

namespace Reelprep {

// Keeps a half-written output away from its final name: ffmpeg writes to a temporary file in
// the same folder with the same extension (so ffmpeg still picks the format from it), which
// becomes the final file only by commit(). The temporary file is created by reserve(), fresh,
// and locked (see LockedFile) until commit() or discard(): the lock tells other runs that a
// conversion is still writing it, and dies with this process, so a partial file that nobody
// holds was left behind by a run that ended without finishing. Used on the runner's thread, but
// for commitInBackground().
class OutputStaging {
public:
    explicit OutputStaging(QString finalPath);
    // Waits for a commit in the background.
    ~OutputStaging();
    OutputStaging(const OutputStaging&) = delete;
    OutputStaging& operator=(const OutputStaging&) = delete;

    // Creates the temporary file "NAME.reelprep-partial.EXT", empty, under a name no one else
    // holds (numbered "-2", "-3", ... while a name is taken), so two runs of the same job never
    // write into one file and neither ever removes the other's. Returns why it cannot, or an
    // empty string.
    QString reserve();
    // After reserve(): a partial file of the same output that another conversion reserved
    // before this one (under a lower number) and still writes, or empty. Of two runs started
    // together, only the one that finds none goes on to convert.
    QString earlierWriter() const;

    const QString& temporaryPath() const { return m_temporaryPath; }
    // After reserve(): a job's ffmpeg arguments, output last, made to write the temporary file
    // instead: the final name is never ffmpeg's to write.
    QStringList writingToTemporary(QStringList arguments) const;

    // While ffmpeg writes the temporary file: starts writing what it holds so far to the disk,
    // without waiting, so that commit() has little left to wait for.
    void startWriteback() const;
    // Renames the temporary file to the final name, so that it is there after a power cut: its
    // data is flushed to the disk first, and its folder after the rename. A file already there
    // is replaced (in one atomic rename, so the old file stays whole until the new one takes
    // its place) only when `replaceExisting`; otherwise it is left alone and the commit fails.
    // On failure returns why and leaves the temporary file for discard(). Blocks until the
    // disk has it.
    QString commit(bool replaceExisting = false);
    // commit() on a thread of its own, which calls `done` (there) as it ends. Until then
    // nothing else of this object may be used but commitResult(); the destructor waits for it.
    void commitInBackground(bool replaceExisting, std::function<void()> done);
    // Waits for the commit in the background and returns what its commit() returned; once.
    QString commitResult();
    // Removes the temporary file, if reserve() created it and it is still there.
    void discard();

    // The partial files of one output that a run which died left behind (removeLeftBehind()).
    struct LeftBehind {
        QStringList removed;
        // On a file system where a lock cannot show whether a conversion still writes them
        // (FUSE, 9p, some network mounts; see LockReach): left alone.
        QStringList leftAlone;
        // Those a running conversion holds (this process's or another's): another run is
        // writing this output.
        QStringList beingWritten;
    };

    // Removes the temporary files of `finalPath` that no running conversion holds (on this
    // host or, where locks reach it, any other), each while holding its lock. Files whose lock
    // cannot be told are left alone.
    static LeftBehind removeLeftBehind(const QString& finalPath);

private:
    QString renameToFinal();
    QString replaceFinal();
    QString flushFolder() const;
    QString renameError(const QString& why) const;

    QString m_finalPath;
    QString m_temporaryPath;
    int m_number = 0; // of the temporary file's name, once reserved
    bool m_reserved = false;
    LockedFile m_lock;
    std::future<QString> m_commit; // last: a commit in the background ends before the rest goes
};

} // namespace Reelprep
