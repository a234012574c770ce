#pragma once

#include "InputFile.h"

#include <QList>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QUrl>

namespace Reelprep {

// A list with a check box per row, in the order rows are added, each row painted as a clip
// (ClipRowDelegate). One click on a row selects it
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
    // The roles under which a row keeps the rest of its recording (InputFile's fields).
    static constexpr int LaterPartsRole = Qt::UserRole + 2;
    static constexpr int CameraProxiesRole = Qt::UserRole + 3;
    static constexpr int SidecarRole = Qt::UserRole + 4;
    // What the row's tooltip says of the recording before any status: its parts.
    static constexpr int RecordingTipRole = Qt::UserRole + 5;
    // What the row shows besides its path (ClipRowDelegate): the clip's facts line, its
    // picture (a QPixmap) and, once a run has taken it up, its mark's text beside the status
    // icon.
    static constexpr int FactsRole = Qt::UserRole + 6;
    static constexpr int ThumbnailRole = Qt::UserRole + 7;
    static constexpr int MarkRole = Qt::UserRole + 8;

    // Appends unchecked rows, one per recording, in order, each showing its first part and
    // naming every part in its tooltip.
    void addUncheckedItems(const QList<InputFile>& recordings);
    // The recording a row stands for, as it was added.
    static InputFile recordingOf(const QModelIndex& row);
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
