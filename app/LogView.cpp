#include "LogView.h"

#include <QScrollBar>
#include <QTextCursor>

namespace Reelprep {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setMaximumBlockCount(MaxLines);
    // Tab moves on to the next control, as everywhere else in the window.
    setTabChangesFocus(true);
}

void LogView::appendText(const QString& text) {
    // A cursor of our own: the user's cursor and selection stay where they are.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace Reelprep
