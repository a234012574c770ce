#include "LogView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <utility>

namespace Reelprep {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // An undo history would keep every line ever shown. The cap is kept here rather than by the
    // document's own maximum block count, which lays out each block it removes.
    setUndoRedoEnabled(false);
    // Tab moves on to the next control, as everywhere else in the window.
    setTabChangesFocus(true);
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, [this] {
        if (m_showingLines > 0) {
            showNextSlice();
        } else {
            showWaitingText();
        }
    });
}

void LogView::appendText(const QString& text) {
    m_pending.append(text);
    dropLinesBeyondCap();
    if (!m_showTimer.isActive()) {
        scheduleLook();
    }
}

void LogView::afterPendingText(std::function<void()> then) {
    if (m_pending.isEmpty()) {
        then();
        return;
    }
    m_waiting.append(std::move(then));
    if (m_showingLines == 0) {
        m_showTimer.start(0); // somebody waits for the text: no pause
    }
}

void LogView::clearLog() {
    m_showTimer.stop();
    m_pending.clear();
    m_showingLines = 0;
    clear();
    runWaitingCallbacks();
}

// Short text is shown at once. More than a slice means a flood: the look waits, so that more
// of it comes first and what the cap would remove by then is never laid out.
void LogView::scheduleLook() {
    if (m_pending.lineCount() <= LinesPerSlice) {
        showWaitingText();
    } else {
        m_showTimer.start(m_waiting.isEmpty() ? FloodPause : std::chrono::milliseconds(0));
    }
}

// One look: the text waiting now, in slices. One more than its line breaks, so that the last
// slice takes an unfinished line too.
void LogView::showWaitingText() {
    if (m_pending.isEmpty()) {
        runWaitingCallbacks();
        return;
    }
    m_showingLines = m_pending.lineCount() + 1;
    showNextSlice();
}

void LogView::showNextSlice() {
    const qsizetype lines = std::min<qsizetype>(LinesPerSlice, m_showingLines);
    insertAtEnd(m_pending.take(lines));
    m_showingLines -= lines;
    if (m_showingLines > 0) {
        m_showTimer.start(0); // the rest after the events that are waiting
    } else {
        scheduleLook(); // for what came during the look
    }
}

void LogView::runWaitingCallbacks() {
    for (const std::function<void()>& then : std::exchange(m_waiting, {})) {
        then();
    }
}

// Lines that the cap would remove as soon as they were shown are not worth showing. Once the
// waiting text alone fills the pane, nothing shown now would stay either.
void LogView::dropLinesBeyondCap() {
    if (m_pending.lineCount() >= MaxLines) {
        const qsizetype dropped = m_pending.lineCount() - MaxLines + 1;
        m_pending.drop(dropped);
        m_showingLines = std::max<qsizetype>(0, m_showingLines - dropped);
        clear();
    }
}

void LogView::insertAtEnd(const QString& text) {
    // Room first: the document compacts its text after a removal once its buffer is nearly
    // full, and an insertion right after one would grow the buffer and compact it once more.
    removeOldestBlocks(blockCount() + int(text.count(QLatin1Char('\n'))) - MaxLines);
    // A cursor of our own: the user's cursor and selection stay where they are. Placed inside
    // the edit block, it lays out no block on its way (moving it would lay out the first one).
    QTextCursor end(document());
    end.beginEditBlock(); // one layout update for the whole batch
    end.setPosition(document()->characterCount() - 1);
    end.insertText(text);
    end.endEditBlock();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// One selection by position, in an edit block of its own: no block is laid out on the way, and
// the layout updates only the start of the document rather than all of it.
void LogView::removeOldestBlocks(int count) {
    if (count <= 0) {
        return;
    }
    QTextCursor front(document());
    front.beginEditBlock();
    front.setPosition(document()->findBlockByNumber(count).position(), QTextCursor::KeepAnchor);
    front.removeSelectedText();
    front.endEditBlock();
}

} // namespace Reelprep
