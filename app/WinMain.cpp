#include "WinMain.h"

#include "Form1.h"
#include "QtUserDialogs.h"
#include "WindowSettings.h"

#include <QApplication>
#include <QIcon>

namespace Reelprep {

int WinMain(int& argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Reelprep"));
    // Lets the desktop match the window to the installed reelprep.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("reelprep"));
    QtUserDialogs dialogs;
    WindowSettings settings(WindowSettings::userStore());
    Form1 window(dialogs, settings);
    window.setWindowIcon(QIcon::fromTheme(QStringLiteral("reelprep")));
    window.show();
    QApplication::exec();
    return 0;
}

} // namespace Reelprep
