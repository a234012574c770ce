// Scale: Add of a folder holding 10,000 files named *.mp4 (empty files), through the real window
// on the offscreen platform with the folder dialog answered by a script. Timed from the click on
// Add until the rows are in the list, and until the list has painted itself with them.
#include "Figures.h"
#include "WindowSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

namespace {

constexpr int FileCount = 10000;
constexpr double GoalSeconds = 0.5;

struct AddRun {
    double listedSeconds = 0; // Add has returned: the rows are in the list
    double shownSeconds = 0;  // the list has painted itself with them
};

// Notes when the watched widget is next painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

AddRun addFolder(const QString& folder) {
    WindowSession session;
    session.show();
    auto* list = session.window().findChild<QListWidget*>(QStringLiteral("MP4ListBox"));
    PaintWatch listPainted(list->viewport());

    AddRun result;
    QElapsedTimer clock;
    clock.start();
    session.addFolder(folder);
    result.listedSeconds = double(clock.nsecsElapsed()) / 1e9;
    while (!listPainted.painted) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    result.shownSeconds = double(clock.nsecsElapsed()) / 1e9;
    if (session.listCount() != FileCount) {
        qFatal("the list holds %d rows, not %d", session.listCount(), FileCount);
    }
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    WindowSession::selectOffscreenPlatform();
    const QApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 11);
    const QTemporaryDir folder;
    for (int i = 0; i < FileCount; ++i) {
        QFile(folder.filePath(QStringLiteral("clip_%1.mp4").arg(i, 5, 10, QLatin1Char('0'))))
            .open(QIODevice::WriteOnly);
    }

    QTextStream& out = Figures::out();
    out << "window add: a folder of " << FileCount << " files named *.mp4, " << runs
        << " runs, a fresh window each" << Qt::endl;
    QList<double> listed;
    QList<double> shown;
    for (int run = 0; run < runs; ++run) {
        const AddRun add = addFolder(folder.path());
        listed << add.listedSeconds;
        shown << add.shownSeconds;
        out << "  run " << run + 1 << ": in the list after " << add.listedSeconds
            << " s, painted after " << add.shownSeconds << " s" << Qt::endl;
    }
    Figures::report(QStringLiteral("window add, until the rows are in the list"),
                    Figures::median(listed), "s");
    return Figures::reportAtMost(QStringLiteral("window add, until the list has painted them"),
                                 Figures::median(shown), GoalSeconds, "s")
               ? 0
               : 1;
}
