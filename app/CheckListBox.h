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

    // The role under which a row keeps the folder its file was added with (empty for a file
    // added on its own), for outputs placed under an output folder.
    static constexpr int AddedFolderRole = Qt::UserRole + 1;

    // Appends unchecked rows, in order, each remembering `addedFolder`.
    void addUncheckedItems(const QStringList& texts, const QString& addedFolder);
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
