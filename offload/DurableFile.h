#pragma once

#include <QByteArray>
#include <QString>

namespace Reelprep {

// Puts a small file (a manifest) on the disk whole or not at all: written under a partial name
// beside it, flushed, renamed to its name, and the folder flushed. Blocks; any thread.
class DurableFile {
public:
    enum class Existing {
        Kept,     // the write fails when the name is taken: a file already there is never replaced
        Replaced, // the file there is replaced at once by the new one
    };

    // The name a file is written under before it is renamed: hidden, beside it.
    static QString partialPathOf(const QString& path);

    // False with the reason in `error` when the file could not be written whole.
    static bool write(const QString& path, const QByteArray& data, Existing existing,
                      QString* error);
};

} // namespace Reelprep
