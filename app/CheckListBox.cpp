#include "CheckListBox.h"

#include <QMouseEvent>
#include <utility>

namespace Reelprep {

namespace {

Qt::CheckState toggled(Qt::CheckState state) {
    return state == Qt::Checked ? Qt::Unchecked : Qt::Checked;
}

} // namespace

CheckListBox::CheckListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
}

void CheckListBox::addUncheckedItem(const QString& text) {
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

QStringList CheckListBox::checkedTexts() const {
    QStringList texts;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->checkState() == Qt::Checked) {
            texts << item(row)->text();
        }
    }
    return texts;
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
