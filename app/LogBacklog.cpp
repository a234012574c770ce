#include "LogBacklog.h"

namespace Reelprep {

void LogBacklog::append(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    const qsizetype lines = text.count(QLatin1Char('\n'));
    m_chunks.append({text, lines});
    m_lines += lines;
}

QString LogBacklog::take(qsizetype count) {
    QString taken;
    consume(count, &taken);
    return taken;
}

void LogBacklog::drop(qsizetype count) {
    consume(count, nullptr);
}

void LogBacklog::clear() {
    m_chunks.clear();
    m_offset = 0;
    m_lines = 0;
}

void LogBacklog::consume(qsizetype count, QString* taken) {
    if (count >= m_lines) {
        count = m_lines + 1; // everything, the unfinished line included
    }
    // Whole chunks first: their line breaks are counted already.
    while (!m_chunks.isEmpty() && m_chunks.first().lines < count) {
        const Chunk chunk = m_chunks.takeFirst();
        if (taken) {
            taken->append(QStringView(chunk.text).sliced(m_offset));
        }
        count -= chunk.lines;
        m_lines -= chunk.lines;
        m_offset = 0;
    }
    if (m_chunks.isEmpty()) {
        return;
    }
    // Then part of the next one, up to and including its count-th line break.
    Chunk& first = m_chunks.first();
    qsizetype end = m_offset;
    for (qsizetype i = 0; i < count; ++i) {
        end = first.text.indexOf(QLatin1Char('\n'), end) + 1;
    }
    if (taken) {
        taken->append(QStringView(first.text).sliced(m_offset, end - m_offset));
    }
    first.lines -= count;
    m_lines -= count;
    m_offset = end;
    if (m_offset == first.text.size()) {
        m_chunks.removeFirst();
        m_offset = 0;
    }
}

} // namespace Reelprep
