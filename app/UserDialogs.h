#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace Reelprep {

// The window's questions to the user: the folder dialog, message boxes and yes/no questions,
// and the folders it opens in the desktop's file manager. Called on the window's thread. The
// window owns no dialog itself, so tests can answer them.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // Lets the user pick a folder, starting at startDir; an empty string when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& startDir) = 0;
    // Lets the user pick a file of the kinds `filter` names ("3D LUTs (*.cube)"), starting at
    // startDir; an empty string when cancelled.
    virtual QString chooseFile(QWidget* parent, const QString& startDir, const QString& filter) = 0;
    // Shows a message with the caption "Reelprep" and an OK button and returns at once;
    // onDismissed, when given, runs once the user has closed it.
    virtual void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                             std::function<void()> onDismissed = {}) = 0;
    // Asks a yes/no question and waits for the answer; true for yes.
    virtual bool askYesNo(QWidget* parent, const QString& text) = 0;
    // Shows `folder` (which exists) in the desktop's file manager and returns at once; false
    // when no program could be asked to.
    virtual bool openFolder(const QString& folder) = 0;
};

} // namespace Reelprep
