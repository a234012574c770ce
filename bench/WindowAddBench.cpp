// Scale: Add of a folder holding 10,000 files named *.mp4 (empty files), and with "Include
// sub-folders" ticked, of a tree of 100,000 files (10,000 of them *.mp4) in 1,000 folders,
// through the real window on the offscreen platform with the folder dialog answered by a
// script. Timed from the click on Add until the rows are in the list, and until the list has
// painted itself with them; meanwhile a 10 ms timer on the window's thread shows how long the
// window was ever kept from its events. And Add of a folder of 2,000 real clips, whose facts and
// pictures come after the rows: timed the same, and until every row shows its facts and its
// picture, with the longest stall until then (each run with an empty picture cache).
#include "Figures.h"
#include "LoopLatency.h"
#include "WindowSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

namespace {

constexpr int FileCount = 10000;
constexpr double GoalSeconds = 0.5;
constexpr int TreeFolders = 1000;
constexpr int TreeFilesPerFolder = 100; // 10 of them *.mp4
constexpr double TreeGoalSeconds = 1.0;
constexpr int ClipCount = 2000;
constexpr int ClipRuns = 3; // each takes its pictures afresh: tens of seconds
// Where a row keeps its facts line and picture (CheckListBox::FactsRole, ThumbnailRole); a
// window without previews never sets them, and is then timed until painted only.
constexpr int FactsRole = Qt::UserRole + 6;
constexpr int ThumbnailRole = Qt::UserRole + 7;
constexpr int NoneWithinMs = 3000;

struct AddRun {
    double listedSeconds = 0;        // Add has returned: the rows are in the list
    double shownSeconds = 0;         // the list has painted itself with them
    double longestStallMs = 0;       // the 10 ms timer's worst lateness meanwhile
    double factsSeconds = -1;        // every row shows its facts; -1: no facts came
    double picturesSeconds = -1;     // and its picture
    double stallUntilPicturesMs = 0; // the worst lateness until then
};

int rowsWith(const QListWidget* list, int role) {
    int rows = 0;
    for (int row = 0; row < list->count(); ++row) {
        rows += list->item(row)->data(role).isNull() ? 0 : 1;
    }
    return rows;
}

double longest(const QList<double>& lateness, double fallbackMs) {
    return lateness.isEmpty() ? fallbackMs : *std::max_element(lateness.begin(), lateness.end());
}

// Spins the event loop until every row holds `role`; false when none has within the time.
bool waitFor(const QListWidget* list, int role) {
    QElapsedTimer sinceLastRow;
    sinceLastRow.start();
    int seen = 0;
    while (seen < list->count()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (const int now = rowsWith(list, role); now != seen) {
            seen = now;
            sinceLastRow.restart();
        } else if (sinceLastRow.elapsed() > qint64(NoneWithinMs) * (seen == 0 ? 1 : 20)) {
            return seen > 0;
        }
    }
    return true;
}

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

AddRun addFolder(const QString& folder, bool includeSubFolders, int rowCount) {
    WindowSession session;
    session.window()
        .findChild<QCheckBox*>(QStringLiteral("check_subfolders"))
        ->setChecked(includeSubFolders);
    session.show();
    auto* list = session.window().findChild<QListWidget*>(QStringLiteral("MP4ListBox"));
    PaintWatch listPainted(list->viewport());

    AddRun result;
    const LoopLatency latency;
    QElapsedTimer clock;
    clock.start();
    session.addFolder(folder);
    result.listedSeconds = double(clock.nsecsElapsed()) / 1e9;
    while (!listPainted.painted) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    result.shownSeconds = double(clock.nsecsElapsed()) / 1e9;
    result.longestStallMs = longest(latency.latenessMs(), result.shownSeconds * 1000);
    if (session.listCount() != rowCount) {
        qFatal("the list holds %d rows, not %d", session.listCount(), rowCount);
    }
    if (rowCount == ClipCount && waitFor(list, FactsRole)) {
        result.factsSeconds = double(clock.nsecsElapsed()) / 1e9;
        waitFor(list, ThumbnailRole);
        result.picturesSeconds = double(clock.nsecsElapsed()) / 1e9;
        result.stallUntilPicturesMs = longest(latency.latenessMs(), result.picturesSeconds * 1000);
    }
    return result;
}

void touch(const QString& path) {
    QFile(path).open(QIODevice::WriteOnly);
}

void makeFlatFolder(const QString& folder) {
    for (int i = 0; i < FileCount; ++i) {
        touch(folder + QStringLiteral("/clip_%1.mp4").arg(i, 5, 10, QLatin1Char('0')));
    }
}

// 10 card folders of 100 each, the usual mix of a camera card's files around the clips.
void makeTree(const QString& root) {
    for (int f = 0; f < TreeFolders; ++f) {
        const QString folder =
            root +
            QStringLiteral("/card_%1/DCIM_%2").arg(f / 100).arg(f % 100, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int i = 0; i < TreeFilesPerFolder; ++i) {
            const char* ending = i % 10 == 0 ? "MP4" : (i % 2 == 0 ? "THM" : "XML");
            touch(folder + QStringLiteral("/C%1.%2")
                               .arg(i, 4, 10, QLatin1Char('0'))
                               .arg(QLatin1String(ending)));
        }
    }
}

// 2,000 copies of one 2-second 320x180 H.264 clip with sound.
void makeClipFolder(const QString& folder) {
    const QString first = folder + QStringLiteral("/clip_0000.mp4");
    const int made = QProcess::execute(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=2", "-f",
         "lavfi", "-i", "sine=duration=2", "-c:v", "libx264", "-c:a", "aac", "-shortest", first});
    if (made != 0) {
        qFatal("ffmpeg could not make the clip");
    }
    for (int i = 1; i < ClipCount; ++i) {
        QFile::copy(first, folder + QStringLiteral("/clip_%1.mp4").arg(i, 4, 10, QLatin1Char('0')));
    }
}

// Returns whether the median paint met `goal`.
bool measure(const QString& what, const QString& folder, bool includeSubFolders, int runs,
             double goal, int rowCount = FileCount) {
    QTextStream& out = Figures::out();
    out << what << ", " << runs << " runs, a fresh window each" << Qt::endl;
    QList<double> listed;
    QList<double> shown;
    QList<double> stalls;
    QList<double> facts;
    QList<double> pictures;
    QList<double> previewStalls;
    for (int run = 0; run < runs; ++run) {
        const QTemporaryDir cache; // the pictures are taken afresh
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        const AddRun add = addFolder(folder, includeSubFolders, rowCount);
        listed << add.listedSeconds;
        shown << add.shownSeconds;
        stalls << add.longestStallMs;
        out << "  run " << run + 1 << ": in the list after " << add.listedSeconds
            << " s, painted after " << add.shownSeconds << " s, longest stall "
            << add.longestStallMs << " ms";
        if (add.factsSeconds >= 0) {
            facts << add.factsSeconds;
            pictures << add.picturesSeconds;
            previewStalls << add.stallUntilPicturesMs;
            out << "; every row's facts after " << add.factsSeconds << " s, picture after "
                << add.picturesSeconds << " s, longest stall " << add.stallUntilPicturesMs << " ms";
        }
        out << Qt::endl;
    }
    if (!facts.isEmpty()) {
        Figures::report(what + QStringLiteral(", until every row shows its facts"),
                        Figures::median(facts), "s");
        Figures::report(what + QStringLiteral(", until every row shows its picture"),
                        Figures::median(pictures), "s");
        Figures::report(what + QStringLiteral(", longest stall until then"),
                        Figures::median(previewStalls), "ms");
    }
    Figures::report(what + QStringLiteral(", longest stall of the window"), Figures::median(stalls),
                    "ms");
    Figures::report(what + QStringLiteral(", until the rows are in the list"),
                    Figures::median(listed), "s");
    return Figures::reportAtMost(what + QStringLiteral(", until the list has painted them"),
                                 Figures::median(shown), goal, "s");
}

} // namespace

int main(int argc, char* argv[]) {
    WindowSession::selectOffscreenPlatform();
    const QApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 11);
    const QTemporaryDir flat;
    makeFlatFolder(flat.path());
    const QTemporaryDir tree;
    makeTree(tree.path());

    const bool flatMet = measure(QStringLiteral("window add, a folder of 10,000 *.mp4"),
                                 flat.path(), false, runs, GoalSeconds);
    const bool treeMet =
        measure(QStringLiteral("window add, a tree of 100,000 files, 10,000 *.mp4"), tree.path(),
                true, runs, TreeGoalSeconds);
    const QTemporaryDir clips;
    makeClipFolder(clips.path());
    const bool clipsMet =
        measure(QStringLiteral("window add, a folder of 2,000 clips"), clips.path(), false,
                std::min(runs, ClipRuns), GoalSeconds, ClipCount);
    return flatMet && treeMet && clipsMet ? 0 : 1;
}
