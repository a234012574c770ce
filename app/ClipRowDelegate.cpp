#include "ClipRowDelegate.h"

#include "CheckListBox.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

namespace Reelprep {

namespace {

constexpr int Margin = 4;
constexpr int Lines = 3;

QStyle* styleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

// The check box where the delegate's own click handling looks for it.
void paintCheckBox(QPainter* painter, const QStyleOptionViewItem& option, QStyle* style) {
    QStyleOptionViewItem check(option);
    check.rect =
        style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, option.widget);
    check.state &= ~QStyle::State_HasFocus;
    check.state |= option.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, option.widget);
}

void paintPicture(QPainter* painter, const QRect& box, const QPixmap& picture) {
    if (picture.isNull()) {
        return;
    }
    const QSize size = picture.size().scaled(box.size(), Qt::KeepAspectRatio);
    const QRect target(box.x() + (box.width() - size.width()) / 2,
                       box.y() + (box.height() - size.height()) / 2, size.width(), size.height());
    painter->drawPixmap(target, picture);
}

void paintLine(QPainter* painter, const QRect& line, const QString& text, Qt::TextElideMode mode) {
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(text, mode, line.width()));
}

} // namespace

void ClipRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    QStyle* style = styleOf(row);
    painter->save();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &row, painter, row.widget);
    paintCheckBox(painter, row, style);

    const QRect check =
        style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &row, row.widget);
    const QRect picture(check.right() + 1 + Margin,
                        row.rect.y() + (row.rect.height() - PictureHeight) / 2, PictureWidth,
                        PictureHeight);
    paintPicture(painter, picture, index.data(CheckListBox::ThumbnailRole).value<QPixmap>());

    const bool selected = (row.state & QStyle::State_Selected) != 0;
    const QPalette::ColorGroup group =
        (row.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
    const QColor text =
        row.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const int lineHeight = row.fontMetrics.lineSpacing();
    const int left = picture.right() + 1 + Margin;
    QRect line(left, row.rect.y() + (row.rect.height() - Lines * lineHeight) / 2,
               row.rect.right() - Margin - left, lineHeight);
    painter->setFont(row.font);
    painter->setPen(text);
    paintLine(painter, line, index.data().toString(), Qt::ElideMiddle);

    line.translate(0, lineHeight);
    QColor quiet = text;
    quiet.setAlphaF(0.7F);
    painter->setPen(quiet);
    paintLine(painter, line, index.data(CheckListBox::FactsRole).toString(), Qt::ElideRight);

    line.translate(0, lineHeight);
    painter->setPen(text);
    const QString mark = index.data(CheckListBox::MarkRole).toString();
    if (!mark.isEmpty()) {
        const int iconSide = std::min(lineHeight, row.decorationSize.height());
        row.icon.paint(painter,
                       QRect(line.x(), line.y() + (lineHeight - iconSide) / 2, iconSide, iconSide));
        paintLine(painter, line.adjusted(iconSide + Margin, 0, 0, 0), mark, Qt::ElideRight);
    }
    painter->restore();
}

// Only the height counts: the path is shortened to the width, so no row scrolls sideways.
QSize ClipRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    return {PictureWidth,
            std::max(PictureHeight, Lines * row.fontMetrics.lineSpacing()) + 2 * Margin};
}

} // namespace Reelprep
