#pragma once

#include "UserDialogs.h"

namespace Reelprep {

// The real dialogs: QFileDialog and QMessageBox. The file dialogs and the question are modal
// (they run their own event loop, so the window still repaints and the runner still reports);
// messages are window-modal and never block the caller.
class QtUserDialogs : public UserDialogs {
public:
    QString chooseFolder(QWidget* parent, const QString& startDir) override;
    QString chooseFile(QWidget* parent, const QString& startDir, const QString& filter) override;
    void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                     std::function<void()> onDismissed = {}) override;
    bool askYesNo(QWidget* parent, const QString& text) override;
    // Through QDesktopServices, which asks the desktop's own handler of folders.
    bool openFolder(const QString& folder) override;
};

} // namespace Reelprep
