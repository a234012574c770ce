#pragma once

#include <QList>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QUrl>

namespace Reelprep {

// A list with a check box per row, in the order rows are added. One click on a row selects it
// and toggles its check mark exactly once, wherever on the row it lands, the check box
// included. At most one row is selected. Dropped files and folders and the Delete key are
// passed on as signals; what they do is the window's to decide.
class CheckListBox : public QListWidget {
    Q_OBJECT

public:
    explicit CheckListBox(QWidget* parent = nullptr);

    // Appends an unchecked row.
    void addUncheckedItem(const QString& text);
    // Appends unchecked rows, in order.
    void addUncheckedItems(const QStringList& texts);
    // The checked rows, first to last.
    QList<QPersistentModelIndex> checkedRows() const;

signals:
    // Any URLs dropped on the list, in the order given.
    void urlsDropped(const QList<QUrl>& urls);
    void deletePressed();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPersistentModelIndex m_pressedRow; // survives rows removed in between
};

} // namespace Reelprep
