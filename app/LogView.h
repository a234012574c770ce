#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QTimer>
#include <functional>

namespace Reelprep {

// The log pane: plain text, no wrapping, editable. Text arrives in batches holding "\n" line
// breaks and is appended verbatim at the end, which is kept in view even while another control
// has the focus. Only the newest MaxLines lines are kept, so a flood cannot exhaust memory (the
// cap also turns the undo history off). A batch is shown at once unless it is long: then it is
// shown LinesPerSlice lines per turn of the event loop, so the window never stalls on it.
// Window's thread only.
class LogView : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int MaxLines = 100000;
    static constexpr int LinesPerSlice = 1000;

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

    QString m_pending;
    qsizetype m_pendingLines = 0;
    QTimer m_sliceTimer;
    QList<std::function<void()>> m_waiting;
};

} // namespace Reelprep
