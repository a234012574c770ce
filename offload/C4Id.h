#pragma once

#include <QByteArrayView>
#include <QString>

namespace Reelprep {

// The C4 id of a file's bytes (SMPTE ST 2114), as an ASC MHL chain names each generation by:
// "c4" and the SHA-512 digest, read as a big-endian number, in base 58, left-padded with '1' to
// 88 digits (90 characters in all). Pure.
class C4Id {
public:
    static QString of(QByteArrayView data);
    static constexpr int Length = 90;
};

} // namespace Reelprep
