#pragma once

#include "LogBacklog.h"

#include <QList>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <functional>

namespace Reelprep {

// The log pane: plain text, no wrapping, editable. Text arrives in batches holding "\n" line
// breaks and is appended verbatim at the end, which is kept in view even while another control
// has the focus. Only the newest MaxLines lines are kept, so a flood cannot exhaust memory; there
// is no undo history. A batch is shown at once unless it is long, which means a flood: then it
// is shown FloodPause later, LinesPerSlice lines per turn of the event loop so that the window
// never stalls on it; lines that the cap would remove before they were ever seen are dropped
// unshown. Window's thread only.
class LogView : public QPlainTextEdit {
    Q_OBJECT

public:
    // Hours of ffmpeg's progress lines. The document's cost grows with the lines it holds: its
    // text buffer takes up to four times the text, and at the cap it compacts that buffer now
    // and then, a stall in proportion to its size (bench/README.md has the figures).
    static constexpr int MaxLines = 50000;
    static constexpr int LinesPerSlice = 1000;
    static_assert(LinesPerSlice < MaxLines, "a slice makes room for itself in the lines shown");
    // A flood of lines (a damaged input can make ffmpeg report every macroblock) is shown a few
    // times a second rather than as it comes: the pane then keeps only part of a core busy
    // beside the ffmpeg writing it, and never lays out lines that the cap removes before the
    // next look. Ordinary output, a few lines a second, is still shown as it comes.
    static constexpr std::chrono::milliseconds FloodPause{100};

    explicit LogView(QWidget* parent = nullptr);

    void appendText(const QString& text);
    // Runs `then` once every text appended so far is shown: at once when it already is, else
    // with no flood's pause on the way.
    void afterPendingText(std::function<void()> then);
    // Empties the pane, text still waiting to be shown included.
    void clearLog();

private:
    void scheduleLook();
    void showWaitingText();
    void showNextSlice();
    void runWaitingCallbacks();
    void dropLinesBeyondCap();
    void insertAtEnd(const QString& text);
    void removeOldestBlocks(int count);

    LogBacklog m_pending;
    qsizetype m_showingLines = 0; // lines still to show of the look under way
    QTimer m_showTimer;           // the look's next slice, or a flood's next look
    QList<std::function<void()>> m_waiting;
};

} // namespace Reelprep
