#pragma once

#include <QListWidget>
#include <QPersistentModelIndex>

namespace Reelprep {

// A list with a check box per row, in the order rows are added. One click on a row selects it
// and toggles its check mark exactly once, wherever on the row it lands, the check box
// included. At most one row is selected.
class CheckListBox : public QListWidget {
    Q_OBJECT

public:
    explicit CheckListBox(QWidget* parent = nullptr);

    // Appends an unchecked row.
    void addUncheckedItem(const QString& text);
    // The texts of the checked rows, first to last.
    QStringList checkedTexts() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPersistentModelIndex m_pressedRow; // survives rows removed in between
};

} // namespace Reelprep
