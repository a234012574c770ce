#include "WinMain.h"

#include "Form1.h"
#include "QtUserDialogs.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QIcon>

namespace Reelprep {

int WinMain(int& argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Reelprep"));
    // Lets the desktop match the window to the installed reelprep.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("reelprep"));
    QtUserDialogs dialogs;
    Form1 window(dialogs);
    window.setWindowIcon(QIcon::fromTheme(QStringLiteral("reelprep")));
    // Logout, kill or Ctrl+C: the run is stopped as Stop does before Reelprep quits.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &window,
                     &Form1::closeWithoutAsking);
    QObject::connect(&window, &Form1::closed, &application, &QCoreApplication::quit);
    window.show();
    QApplication::exec();
    return 0;
}

} // namespace Reelprep
