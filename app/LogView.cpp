#include "LogView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <utility>

namespace Reelprep {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // An undo history would keep every line ever shown. The cap is kept here rather than by the
    // document's own maximum block count, which lays out each block it removes.
    setUndoRedoEnabled(false);
    // Tab moves on to the next control, as everywhere else in the window.
    setTabChangesFocus(true);
    m_sliceTimer.setSingleShot(true);
    connect(&m_sliceTimer, &QTimer::timeout, this, &LogView::showNextSlice);
}

void LogView::appendText(const QString& text) {
    m_pending.append(text);
    dropLinesBeyondCap();
    if (!m_sliceTimer.isActive()) {
        showNextSlice();
    }
}

void LogView::afterPendingText(std::function<void()> then) {
    if (m_pending.isEmpty()) {
        then();
    } else {
        m_waiting.append(std::move(then));
    }
}

void LogView::clearLog() {
    m_sliceTimer.stop();
    m_pending.clear();
    clear();
    for (const std::function<void()>& then : std::exchange(m_waiting, {})) {
        then();
    }
}

void LogView::showNextSlice() {
    insertAtEnd(m_pending.take(LinesPerSlice));
    if (!m_pending.isEmpty()) {
        m_sliceTimer.start(0); // the rest after the events that are waiting
        return;
    }
    for (const std::function<void()>& then : std::exchange(m_waiting, {})) {
        then();
    }
}

// Lines that the cap would remove as soon as they were shown are not worth showing. Once the
// waiting text alone fills the pane, nothing shown now would stay either.
void LogView::dropLinesBeyondCap() {
    if (m_pending.lineCount() >= MaxLines) {
        m_pending.drop(m_pending.lineCount() - MaxLines + 1);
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
