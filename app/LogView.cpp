#include "LogView.h"

#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>
#include <utility>

namespace Reelprep {

namespace {

// Where the text after the count-th line break begins.
qsizetype afterLineBreaks(const QString& text, qsizetype count) {
    qsizetype position = -1;
    for (qsizetype i = 0; i < count; ++i) {
        position = text.indexOf(QLatin1Char('\n'), position + 1);
    }
    return position + 1;
}

} // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setMaximumBlockCount(MaxLines);
    // Tab moves on to the next control, as everywhere else in the window.
    setTabChangesFocus(true);
    m_sliceTimer.setSingleShot(true);
    connect(&m_sliceTimer, &QTimer::timeout, this, &LogView::showNextSlice);
}

void LogView::appendText(const QString& text) {
    m_pending += text;
    m_pendingLines += text.count(QLatin1Char('\n'));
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
    m_pendingLines = 0;
    clear();
    for (const std::function<void()>& then : std::exchange(m_waiting, {})) {
        then();
    }
}

void LogView::showNextSlice() {
    const qsizetype lines = std::min<qsizetype>(m_pendingLines, LinesPerSlice);
    const qsizetype cut =
        m_pendingLines > LinesPerSlice ? afterLineBreaks(m_pending, lines) : m_pending.size();
    insertAtEnd(m_pending.left(cut));
    m_pending.remove(0, cut);
    m_pendingLines -= lines;
    if (!m_pending.isEmpty()) {
        m_sliceTimer.start(0); // the rest after the events that are waiting
        return;
    }
    for (const std::function<void()>& then : std::exchange(m_waiting, {})) {
        then();
    }
}

// Lines that the cap would remove as soon as they were shown are not worth showing.
void LogView::dropLinesBeyondCap() {
    if (m_pendingLines > MaxLines) {
        m_pending.remove(0, afterLineBreaks(m_pending, m_pendingLines - MaxLines));
        m_pendingLines = MaxLines;
    }
}

void LogView::insertAtEnd(const QString& text) {
    // A cursor of our own: the user's cursor and selection stay where they are.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock(); // one layout and one trim for the whole batch
    end.insertText(text);
    end.endEditBlock();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace Reelprep
