#pragma once

#include "LogBacklog.h"

#include <QList>
#include <QPlainTextEdit>
#include <QTimer>
#include <functional>

namespace Reelprep {

// The log pane: plain text, no wrapping, editable. Text arrives in batches holding "\n" line
// breaks and is appended verbatim at the end, which is kept in view even while another control
// has the focus. Only the newest MaxLines lines are kept, so a flood cannot exhaust memory; there
// is no undo history. A batch is shown at once unless it is long: then it is shown
// LinesPerSlice lines per turn of the event loop, so the window never stalls on it, and lines
// that the cap would remove before they were ever seen are dropped unshown.
// Window's thread only.
class LogView : public QPlainTextEdit {
    Q_OBJECT

public:
    // Hours of ffmpeg's progress lines. The document's cost grows with the lines it holds: its
    // text buffer takes up to four times the text, and at the cap it compacts that buffer now
    // and then, a stall in proportion to its size (bench/README.md has the figures).
    static constexpr int MaxLines = 50000;
    static constexpr int LinesPerSlice = 1000;
    static_assert(LinesPerSlice < MaxLines, "a slice makes room for itself in the lines shown");

    explicit LogView(QWidget* parent = nullptr);

    void appendText(const QString& text);
    // Runs `then` once every text appended so far is shown: at once when it already is.
    void afterPendingText(std::function<void()> then);
    // Empties the pane, text still waiting to be shown included.
    void clearLog();

private:
    void showNextSlice();
    void dropLinesBeyondCap();
    void insertAtEnd(const QString& text);
    void removeOldestBlocks(int count);

    LogBacklog m_pending;
    QTimer m_sliceTimer;
    QList<std::function<void()>> m_waiting;
};

} // namespace Reelprep
