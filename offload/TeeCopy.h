#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>

namespace Reelprep {

// Copies one file to one or more files at once, reading it once: the calling thread reads large
// aligned chunks and hashes them with xxHash64 as they come, and one thread per target writes
// them, so that the slowest disk sets the pace rather than the sum of them. Each target is
// written whole, given the source's modification time, flushed to its disk (fdatasync) and its
// pages dropped from the cache, so that reading it back afterwards reads the disk. A target
// that cannot be written fails alone; the others go on. Blocks until every target is settled;
// `stop` set from another thread ends the copy early as a failed read. The targets are left
// where they are, whole or not: the caller names them (partial names) and removes the ones it
// does not keep.
class TeeCopy {
public:
    struct Result {
        bool read = false;       // the source was read to its end
        QString readError;       // why not, when !read
        quint64 xxh64 = 0;       // of what was read
        qint64 size = 0;         // bytes read
        QStringList writeErrors; // one per target: "" when written and flushed whole
    };

    static Result copy(const QString& source, const QStringList& targets,
                       const std::atomic_bool& stop);
};

} // namespace Reelprep
