#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace Reelprep {

// Keeps the log's job blocks whole and in table order while several jobs run at once. The
// earliest job whose block is still open is shown as its text comes; a later job's text waits
// until every block before it is closed. Jobs must be taken up in table order, from 0. Plain
// bookkeeping on the runner's thread.
class LogSequencer {
public:
    // Job `index`'s next text; returns what can be shown now.
    QString append(int index, const QString& text);
    // Job `index`'s block is complete; returns the waiting text this lets through.
    QString close(int index);

private:
    int m_head = 0; // the earliest job whose block is open
    QHash<int, QString> m_waiting;
    QSet<int> m_closed; // closed blocks after the head
};

} // namespace Reelprep
