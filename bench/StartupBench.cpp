// Start-up: from the start of the real reelprep process to its window's first paint, on the
// offscreen platform. Nothing in the program reports it: the benchmark preloads a probe
// (startup/FirstPaintProbe.cpp) that prints, on CLOCK_MONOTONIC, when the QApplication was created
// and when the window's first paint pass began and ended, then quits. The start is this side's
// CLOCK_MONOTONIC just before the process is started, so fork, exec, loading the libraries and
// everything up to main() count too.
#include "Figures.h"
#include "WindowSession.h"

#include <QCoreApplication>
#include <QProcess>
#include <ctime>

namespace {

constexpr double GoalSeconds = 0.3;
constexpr int StartTimeoutMs = 60000;

struct Start {
    double applicationSeconds = 0; // the QApplication was being created
    double paintingSeconds = 0;    // the window's first paint event
    double paintedSeconds = 0;     // that paint pass was over
};

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

Start startOnce() {
    QProcess reelprep;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FIRST_PAINT_PROBE_PATH));
    reelprep.setProcessEnvironment(environment);
    reelprep.setStandardInputFile(QProcess::nullDevice());

    const qint64 startNs = monotonicNs();
    reelprep.start(QStringLiteral(REELPREP_PATH), {});
    if (!reelprep.waitForFinished(StartTimeoutMs) || reelprep.exitCode() != 0) {
        qFatal("reelprep did not start, paint and quit within %d s:\n%s", StartTimeoutMs / 1000,
               reelprep.readAllStandardError().constData());
    }
    // "constructed N painting N painted N"
    const QList<QByteArray> words = reelprep.readAllStandardOutput().simplified().split(' ');
    if (words.size() != 6) {
        qFatal("the probe reported nothing");
    }
    const auto since = [&](int word) {
        return double(words[word].toLongLong() - startNs) / 1e9;
    };
    return {since(1), since(3), since(5)};
}

} // namespace

int main(int argc, char* argv[]) {
    WindowSession::selectOffscreenPlatform(); // inherited by reelprep
    const QCoreApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 11);
    QTextStream& out = Figures::out();
    out << "start-up: reelprep from process start to the window's first paint, " << runs
        << " runs after one to warm the caches" << Qt::endl;
    const Start first = startOnce();
    out << "  warm-up: painted after " << first.paintedSeconds << " s" << Qt::endl;

    QList<double> created;
    QList<double> painting;
    QList<double> painted;
    for (int run = 0; run < runs; ++run) {
        const Start start = startOnce();
        created << start.applicationSeconds;
        painting << start.paintingSeconds;
        painted << start.paintedSeconds;
        out << "  run " << run + 1 << ": QApplication at " << start.applicationSeconds
            << " s, first paint from " << start.paintingSeconds << " s to " << start.paintedSeconds
            << " s" << Qt::endl;
    }
    Figures::report(QStringLiteral("start-up, until the QApplication is created"),
                    Figures::median(created), "s");
    Figures::report(QStringLiteral("start-up, until the first paint begins"),
                    Figures::median(painting), "s");
    return Figures::reportAtMost(QStringLiteral("start-up, until the first paint is done"),
                                 Figures::median(painted), GoalSeconds, "s")
               ? 0
               : 1;
}
