#pragma once

#include "LockedFile.h"

#include <QString>
#include <QStringList>

namespace Reelprep {

// Keeps a half-written output away from its final name: ffmpeg writes to a temporary file in
// the same folder with the same extension (so ffmpeg still picks the format from it), which
// becomes the final file only by commit(). The temporary file is created by reserve(), fresh,
// and locked (see LockedFile) until commit() or discard(): the lock tells other runs that a
// conversion is still writing it, and dies with this process, so a partial file that nobody
// holds was left behind by a run that ended without finishing. Used on the runner's thread.
class OutputStaging {
public:
    explicit OutputStaging(QString finalPath);

    // Creates the temporary file "NAME.reelprep-partial.EXT", empty, under a name no one else
    // holds (numbered "-2", "-3", ... while a name is taken), so two runs of the same job never
    // write into one file and neither ever removes the other's. Returns why it cannot, or an
    // empty string.
    QString reserve();

    const QString& temporaryPath() const { return m_temporaryPath; }
    // After reserve(): a job's ffmpeg arguments, output last, made to write the temporary file
    // instead: the final name is never ffmpeg's to write.
    QStringList writingToTemporary(QStringList arguments) const;

    // Renames the temporary file to the final name. A file already there is replaced (in one
    // atomic rename, so the old file stays whole until the new one takes its place) only when
    // `replaceExisting`; otherwise it is left alone and the commit fails.
    // On failure returns why and leaves the temporary file for discard().
    QString commit(bool replaceExisting = false);
    // Removes the temporary file, if reserve() created it and it is still there.
    void discard();

    // The partial files of one output that a run which died left behind (removeLeftBehind()).
    struct LeftBehind {
        QStringList removed;
        // On a file system where a lock cannot show whether a conversion still writes them
        // (FUSE, 9p, some network mounts; see LockReach): left alone.
        QStringList leftAlone;
    };

    // Removes the temporary files of `finalPath` that no running conversion holds (on this
    // host or, where locks reach it, any other), each while holding its lock. Files whose lock
    // cannot be told are left alone; files that a running conversion holds are not listed.
    static LeftBehind removeLeftBehind(const QString& finalPath);

private:
    QString replaceFinal();
    QString renameError(const QString& why) const;

    QString m_finalPath;
    QString m_temporaryPath;
    bool m_reserved = false;
    LockedFile m_lock;
};

} // namespace Reelprep
