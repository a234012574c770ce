#include "WinMain.h"

#include "Form1.h"
#include "QtUserDialogs.h"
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
                                 QStringLiteral("Folders and MP4 files to put in the list."),
                                 QStringLiteral("[PATH...]"));
    parser.process(application); // answers --help, --version and a wrong option, and quits

    QtUserDialogs dialogs;
    WindowSettings settings(WindowSettings::userStore());
    Form1 window(dialogs, settings);
    window.setWindowIcon(QIcon::fromTheme(QStringLiteral("reelprep")));

    window.addPaths(parser.positionalArguments());
    window.show();
    QApplication::exec();
    return 0;
}

} // namespace Reelprep
