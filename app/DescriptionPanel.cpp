#include "DescriptionPanel.h"

#include <QLabel>
#include <QScrollBar>
#include <QStyle>

namespace Reelprep {

DescriptionPanel::DescriptionPanel(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(new QWidget);
}

void DescriptionPanel::showText(QLabel* label, const QString& text, QSize design) {
    label->setText(text);
    const int top = label->y();
    int width = design.width();
    const bool scrolls = label->heightForWidth(width) + 2 * top > height();
    const int scrollBar = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    width -= scrollBar;
    const int textHeight = scrolls ? label->heightForWidth(width) : design.height();
    label->resize(width, textHeight);
    // A text that fits keeps the content to the panel's size, so that no scroll bar shows for
    // a pixel of margin.
    widget()->resize(this->width() - scrollBar, scrolls ? textHeight + 2 * top : height());
    // A line cut in half at the panel's foot reads as a text cut off, not as one that goes on.
    const int line = label->fontMetrics().lineSpacing();
    setViewportMargins(0, 0, 0, scrolls ? (height() - top) % line : 0);
    verticalScrollBar()->setSingleStep(line);
}

} // namespace Reelprep
