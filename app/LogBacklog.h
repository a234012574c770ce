#pragma once

#include <QList>
#include <QString>

namespace Reelprep {

// Log text waiting to be shown: batches kept as they came (no copying into one growing string)
// and counted in line breaks, taken from the front a number of lines at a time. The oldest
// lines can be dropped unseen. Any thread, one at a time.
class LogBacklog {
public:
    void append(const QString& text);
    // The line breaks waiting; text after the last one is a line still unfinished.
    qsizetype lineCount() const { return m_lines; }
    bool isEmpty() const { return m_chunks.isEmpty(); }
    // Removes and returns the text up to and including the count-th line break; all of it
    // when no more than `count` line breaks are waiting.
    QString take(qsizetype count);
    // Removes the text up to and including the count-th line break.
    void drop(qsizetype count);
    void clear();

private:
    struct Chunk {
        QString text;
        qsizetype lines = 0; // line breaks in text, from m_offset on for the first chunk
    };

    // Removes the front text as take() describes, appending it to `taken` when given.
    void consume(qsizetype count, QString* taken);

    QList<Chunk> m_chunks;
    qsizetype m_offset = 0; // where the first chunk's remaining text begins
    qsizetype m_lines = 0;
};

} // namespace Reelprep
