#include "WinMain.h"

#include "Form1.h"
#include "QtUserDialogs.h"
#include "TerminationSignals.h"
#include "WindowSettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

namespace Reelprep {

int WinMain(int& argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Reelprep"));
    QApplication::setApplicationVersion(QStringLiteral(REELPREP_VERSION));
    // Lets the desktop match the window to the installed reelprep.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("reelprep"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Folders and video files to put in the list."),
                                 QStringLiteral("[PATH...]"));
    parser.process(application); // answers --help, --version and a wrong option, and quits

    QtUserDialogs dialogs;
    WindowSettings settings(WindowSettings::userStore());
    Form1 window(dialogs, settings);
    window.setWindowIcon(QIcon::fromTheme(QStringLiteral("reelprep")));
    // Logout, kill or Ctrl+C: the run is stopped as Stop does before Reelprep quits.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &window,
                     &Form1::closeWithoutAsking);
    QObject::connect(&window, &Form1::closed, &application, &QCoreApplication::quit);

    window.addPaths(parser.positionalArguments());
    window.show();
    QApplication::exec();
    return 0;
}

} // namespace Reelprep
