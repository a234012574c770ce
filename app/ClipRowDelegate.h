#pragma once

#include <QStyledItemDelegate>

namespace Reelprep {

// Paints a row of the file list as a clip: its check box, its picture (CheckListBox::
// ThumbnailRole), and three lines: the path (shortened in the middle when it does not fit, the
// row's text staying the whole path), the clip's facts (FactsRole) and, once a run has taken
// it up, its mark: the status icon with a word and the first words of why (MarkRole), so that
// each end reads apart without colour. Every row has the same height. Window's thread only.
class ClipRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The picture's box; pictures are taken to fit it.
    static constexpr int PictureWidth = 80;
    static constexpr int PictureHeight = 45;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace Reelprep
