#pragma once

#include <QScrollArea>
#include <QSize>
#include <QString>

class QLabel;

namespace Reelprep {

// The frameless panel under a codec list that shows the format's description: its label wraps
// to the panel's width; a text taller than the panel scrolls up and down (never sideways),
// shows whole lines only and moves line by line, so that it never looks cut off. Window's
// thread only.
class DescriptionPanel : public QScrollArea {
    Q_OBJECT

public:
    explicit DescriptionPanel(QWidget* parent = nullptr);

    // Shows `text` in `label` (the panel's content's child, laid out at `design` size when the
    // text fits).
    void showText(QLabel* label, const QString& text, QSize design);
};

} // namespace Reelprep
