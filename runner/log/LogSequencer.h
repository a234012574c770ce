#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace Reelprep {

// Keeps the log's job blocks whole and in table order while several jobs run at once. The
// earliest job whose block is still open is shown as its text comes; a later job's text waits
// until every block before it is closed. Jobs must be taken up in table order, from 0. A
// waiting block keeps its beginning and its newest lines within `waitingLimit` characters; the
// lines between are left out with a line that says so, as the log pane would drop them anyway.
// Plain bookkeeping on the runner's thread.
class LogSequencer {
public:
    static constexpr qsizetype DefaultWaitingLimit = 4'000'000; // about 50,000 lines of ffmpeg's

    explicit LogSequencer(qsizetype waitingLimit = DefaultWaitingLimit);

    // Job `index`'s next text; returns what can be shown now.
    QString append(int index, const QString& text);
    // Job `index`'s block is complete; returns the waiting text this lets through.
    QString close(int index);

private:
    // Before the first cut all text is in `head`; after it, the newest is in `tail`.
    struct Waiting {
        QString head;
        QString tail;
        bool cut = false;
        qsizetype leftOut = 0; // lines
    };

    void keepWithinLimit(Waiting& waiting) const;
    static QString shown(const Waiting& waiting);

    qsizetype m_waitingLimit;
    int m_head = 0; // the earliest job whose block is open
    QHash<int, Waiting> m_waiting;
    QSet<int> m_closed; // closed blocks after the head
};

} // namespace Reelprep
