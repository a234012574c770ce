#pragma once

#include "InputFile.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace Reelprep {

class CheckListBox;
class RunController;
class UserDialogs;

// The file list's right-click menu on a row: open the folder holding the clip, open the
// folder its outputs go to (`outputFolderOf`, for the options as they stand), stop this
// clip's jobs while the run goes on with the others, and remove the row (not while a run is
// under way, as Delete). Folders open through UserDialogs::openFolder; one that is not there
// gets a message instead. The menu pops up and returns at once. Window's thread only; `list`,
// `run` and `dialogs` must outlive it.
class FileRowMenu : public QObject {
    Q_OBJECT

public:
    FileRowMenu(CheckListBox* list, RunController& run, UserDialogs& dialogs,
                std::function<QString(const InputFile&)> outputFolderOf);

    // The menu of the row at `position` (in the list's viewport), as a right-click shows it;
    // nothing off the rows.
    void showAt(const QPoint& position);

private:
    void openFolder(const QString& folder, const QString& what);
    void openClipFolder();
    void openOutputFolder();
    void removeRow();

    CheckListBox* m_list;
    RunController& m_run;
    UserDialogs& m_dialogs;
    std::function<QString(const InputFile&)> m_outputFolderOf;
    QMenu* m_menu;   // a child of the list
    QAction* m_stop; // the menu's
    QAction* m_remove;
    QPersistentModelIndex m_row; // the row the menu was opened on
};

} // namespace Reelprep
