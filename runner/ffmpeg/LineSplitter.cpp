/*
 * Cuts chunks into lines, carrying an unfinished line and the memory of a final CR over to the
 * next call; finish() hands over what is left at the end.
 */
#include "LineSplitter.h"

namespace Reelprep {

QStringList LineSplitter::feed(QStringView chunk) {
    QStringList lines;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const QChar c = chunk[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) {
            continue;
        }
        // The LF of a CRLF split between chunks: "a\r" then "\nb" gives "a" and no empty line,
        // whereas "\n\n" gives two empty ones.
        const bool secondHalfOfCrLf =
            c == QLatin1Char('\n') && m_lastWasCarriageReturn && i == 0 && m_partial.isEmpty();
        const bool crLfInChunk =
            c == QLatin1Char('\n') && i > 0 && chunk[i - 1] == QLatin1Char('\r');
        if (!secondHalfOfCrLf && !crLfInChunk) {
            m_partial += chunk.mid(lineStart, i - lineStart);
            lines << m_partial;
            m_partial.clear();
        }
        lineStart = i + 1;
        m_lastWasCarriageReturn = c == QLatin1Char('\r');
    }
    if (lineStart < chunk.size()) {
        m_partial += chunk.mid(lineStart);
        m_lastWasCarriageReturn = false;
    }
    return lines;
}

QStringList LineSplitter::finish() {
    QStringList lines;
    if (!m_partial.isEmpty()) {
        lines << m_partial;
        m_partial.clear();
    }
    m_lastWasCarriageReturn = false;
    return lines;
}

} // namespace Reelprep
