#pragma once

#include <QPlainTextEdit>

namespace Reelprep {

// The log pane: plain text, no wrapping, editable. Text arrives in batches holding "\n" line
// breaks and is appended verbatim at the end, which is kept in view even while another control
// has the focus. Only the newest MaxLines lines are kept, so a flood cannot exhaust memory (the
// cap also turns the undo history off).
class LogView : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int MaxLines = 100000;

    explicit LogView(QWidget* parent = nullptr);

    // Window's thread only.
    void appendText(const QString& text);
};

} // namespace Reelprep
