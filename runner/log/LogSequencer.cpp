#include "LogSequencer.h"

namespace Reelprep {

LogSequencer::LogSequencer(qsizetype waitingLimit) : m_waitingLimit(waitingLimit) {}

QString LogSequencer::append(int index, const QString& text) {
    if (index == m_head) {
        return text;
    }
    Waiting& waiting = m_waiting[index];
    (waiting.cut ? waiting.tail : waiting.head) += text;
    keepWithinLimit(waiting);
    return {};
}

QString LogSequencer::close(int index) {
    m_closed.insert(index);
    QString text;
    while (m_closed.remove(m_head)) {
        ++m_head;
        text += shown(m_waiting.take(m_head));
    }
    return text;
}

// The beginning (the command and ffmpeg's header) stays, and the newest lines, within half the
// limit once trimmed; whole lines go from between them. Trimming waits until the newest lines
// fill most of the limit, so the text is moved only now and then.
void LogSequencer::keepWithinLimit(Waiting& waiting) const {
    if (!waiting.cut) {
        if (waiting.head.size() <= m_waitingLimit) {
            return;
        }
        const qsizetype headEnd = waiting.head.indexOf(QLatin1Char('\n'), m_waitingLimit / 8);
        if (headEnd < 0) {
            return;
        }
        waiting.tail = waiting.head.mid(headEnd + 1);
        waiting.head.truncate(headEnd + 1);
        waiting.cut = true;
    }
    if (waiting.tail.size() <= m_waitingLimit * 7 / 8) {
        return;
    }
    const qsizetype tailStart =
        waiting.tail.indexOf(QLatin1Char('\n'), waiting.tail.size() - m_waitingLimit / 2);
    if (tailStart < 0) {
        return;
    }
    waiting.leftOut += waiting.tail.first(tailStart + 1).count(QLatin1Char('\n'));
    waiting.tail.remove(0, tailStart + 1);
}

QString LogSequencer::shown(const Waiting& waiting) {
    if (waiting.leftOut == 0) {
        return waiting.head + waiting.tail;
    }
    return waiting.head +
           QStringLiteral("[%1 lines of ffmpeg's messages left out while this job waited to be "
                          "shown]\n")
               .arg(waiting.leftOut) +
           waiting.tail;
}

} // namespace Reelprep
