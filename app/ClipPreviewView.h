#pragma once

#include "engine/ClipPreviews.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPixmap>

namespace Reelprep {

class CheckListBox;

// Shows in the file list what each clip holds and how it looks: every row that comes in is
// asked of the engine's ClipPreviews, which answers later; each answer gives the rows of its
// path their facts line (CheckListBox::FactsRole) and picture (ThumbnailRole). A clip that
// cannot be read gets a plain file icon, and why in its facts line and tooltip. Adding rows
// never waits for it; clearing the list drops what has not come yet. Window's thread only.
class ClipPreviewView : public QObject {
public:
    ClipPreviewView(CheckListBox* list, ClipPreviewSettings settings);

    // The settings the window previews with: ffmpeg as found on PATH now, two to four pictures
    // at once by the cores, the probe helper, the user's cache folder.
    static ClipPreviewSettings defaultSettings();

private:
    void onRowsInserted(int first, int last);
    void askForNewRows();
    void onPreviewed(const QList<ClipPreview>& batch);
    void show(const QPersistentModelIndex& row, const ClipPreview& preview);
    void forgetRows();

    CheckListBox* m_list;
    ClipPreviews m_previews;
    QHash<QString, QList<QPersistentModelIndex>> m_waiting; // rows by path, until previewed
    QList<QPersistentModelIndex> m_newRows;                 // not yet asked for
    QPixmap m_plainIcon;
};

} // namespace Reelprep
