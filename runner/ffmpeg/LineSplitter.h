#pragma once

#include <QString>
#include <QStringList>

namespace Reelprep {

// Cuts a stream of text into lines that end at LF, CR or CRLF (ffmpeg ends its progress lines
// with a bare CR). Chunks may split a line or a CRLF pair anywhere. Not thread-safe; one per
// stream.
class LineSplitter {
public:
    // Returns the lines completed by this chunk, terminators removed.
    QStringList feed(QStringView chunk);
    // At end of stream: the unterminated last line, if any.
    QStringList finish();

private:
    QString m_partial;
    bool m_lastWasCarriageReturn = false;
};

} // namespace Reelprep
