#include "CheckListBox.h"

#include "ClipRowDelegate.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <utility>

namespace Reelprep {

namespace {

Qt::CheckState toggled(Qt::CheckState state) {
    return state == Qt::Checked ? Qt::Unchecked : Qt::Checked;
}

// "One recording in 3 parts: GX010042.MP4, GX020042.MP4, GX030042.MP4".
QString recordingTip(const InputFile& recording) {
    QStringList names;
    for (const QString& part : QStringList{recording.path} + recording.laterParts) {
        names << QFileInfo(part).fileName();
    }
    return QStringLiteral("One recording in %1 parts: %2")
        .arg(names.size())
        .arg(names.join(QStringLiteral(", ")));
}

} // namespace

CheckListBox::CheckListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    // Status icons no taller than a line of text, so rows keep their height.
    const int iconSide = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    setIconSize(QSize(iconSide, iconSide));
    setItemDelegate(new ClipRowDelegate(this));
    setUniformItemSizes(true); // thousands of rows are laid out without asking each
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

// The row is made whole before it joins the list, which then signals once rather than three
// times: it counts when thousands of rows come at once.
void CheckListBox::addUncheckedItems(const QList<InputFile>& recordings) {
    for (const InputFile& recording : recordings) {
        auto* item = new QListWidgetItem(recording.path);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(AddedFolderRole, recording.addedFolder);
        if (!recording.laterParts.isEmpty()) {
            item->setData(LaterPartsRole, recording.laterParts);
            const QString tip = recordingTip(recording);
            item->setData(RecordingTipRole, tip);
            item->setToolTip(tip);
        }
        if (!recording.cameraProxies.isEmpty()) {
            item->setData(CameraProxiesRole, recording.cameraProxies);
        }
        if (!recording.sidecar.isEmpty()) {
            item->setData(SidecarRole, recording.sidecar);
        }
        addItem(item);
    }
}

InputFile CheckListBox::recordingOf(const QModelIndex& row) {
    InputFile recording(row.data().toString(), row.data(AddedFolderRole).toString());
    recording.laterParts = row.data(LaterPartsRole).toStringList();
    recording.cameraProxies = row.data(CameraProxiesRole).toStringList();
    recording.sidecar = row.data(SidecarRole).toString();
    return recording;
}

QList<QPersistentModelIndex> CheckListBox::checkedRows() const {
    QList<QPersistentModelIndex> rows;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->checkState() == Qt::Checked) {
            rows << indexFromItem(item(row));
        }
    }
    return rows;
}

// Only URLs are taken: rows are never moved by dragging.
void CheckListBox::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CheckListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CheckListBox::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        return;
    }
    event->acceptProposedAction();
    emit urlsDropped(event->mimeData()->urls());
}

void CheckListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        emit deletePressed();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CheckListBox::mousePressEvent(QMouseEvent* event) {
    m_pressedRow =
        event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    QListWidget::mousePressEvent(event);
    // Qt leaves the selection alone when the press lands on the check box.
    if (m_pressedRow.isValid() && !selectionModel()->isSelected(m_pressedRow)) {
        setCurrentIndex(m_pressedRow);
    }
}

// Qt toggles the check mark itself only when the click lands on the check box; elsewhere on
// the row it is toggled here, so that every click toggles it once.
void CheckListBox::mouseReleaseEvent(QMouseEvent* event) {
    const QPersistentModelIndex pressed = std::exchange(m_pressedRow, QPersistentModelIndex());
    const bool sameRow = pressed.isValid() && indexAt(event->position().toPoint()) == pressed;
    const QVariant before = pressed.data(Qt::CheckStateRole);
    QListWidget::mouseReleaseEvent(event);
    if (sameRow && pressed.isValid() && pressed.data(Qt::CheckStateRole) == before) {
        model()->setData(pressed, int(toggled(Qt::CheckState(before.toInt()))), Qt::CheckStateRole);
    }
}

} // namespace Reelprep
