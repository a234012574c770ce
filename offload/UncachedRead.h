#pragma once

#include <QString>
#include <QtGlobal>

namespace Reelprep {

// Reads a whole file from the disk itself, not from the page cache (its cached pages are
// dropped before and while it is read), hashing it with xxHash64: the proof that what is on the
// disk is what was meant to be written. Blocks; any thread.
class UncachedRead {
public:
    struct Result {
        bool read = false;
        quint64 xxh64 = 0;
        qint64 size = 0;
        QString error; // why it could not be read, when !read
    };

    static Result xxh64Of(const QString& path);
};

} // namespace Reelprep
