// Output flood into the window: the fake ffmpeg, first on PATH as `ffmpeg`, writes 200,000
// lines of about 80 characters (half ending in a bare CR, half in LF) as fast as it can, in a
// run started through the real window on the offscreen platform. Against a bare reader of the
// same program's pipe: the time until the window has shown the whole log and its end message,
// how late the window's event loop runs a 10 ms timer meanwhile, and the peak resident memory
// the run adds.
#include "BareReader.h"
#include "FakeFfmpegOnPath.h"
#include "Figures.h"
#include "LoopLatency.h"
#include "ResidentMemory.h"
#include "WindowSession.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int LineCount = 200000;
constexpr int RunTimeoutMs = 300000;
constexpr double GoalRatio = 0.5;
constexpr double GoalLatenessP99Ms = 50;
constexpr double GoalPeakIncreaseMB = 100;

struct WindowRun {
    double seconds = 0;
    QList<double> latenessMs;
    double peakIncreaseMB = 0;
    int logLines = 0;
    QString endMessage;
};

// One run of one job through a fresh window, from the click on Run to its end message, which
// the window shows only once the log holds everything the runner sent.
WindowRun floodThroughWindow(const QString& folder) {
    QFile::remove(QDir(folder).filePath(QStringLiteral("flood.avi")));
    WindowSession session;
    session.show();
    session.addFolder(folder);
    session.clickRow(0);

    WindowRun result;
    const qint64 baseKiB = ResidentMemory::currentKiB();
    ResidentMemory::resetPeak();
    QElapsedTimer clock;
    clock.start();
    const LoopLatency latency;
    session.clickRun();
    if (!session.waitForMessages(1, RunTimeoutMs)) {
        qFatal("the run did not end within %d s", RunTimeoutMs / 1000);
    }
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    result.latenessMs = latency.latenessMs();
    result.peakIncreaseMB = double(ResidentMemory::peakKiB() - baseKiB) * 1024 / 1e6;
    result.logLines = session.logLineCount();
    result.endMessage = session.dialogs().messages.value(0).text;
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    WindowSession::selectOffscreenPlatform();
    const QApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 5);
    const QTemporaryDir folder;
    QFile(folder.filePath(QStringLiteral("flood.mp4"))).open(QIODevice::WriteOnly);
    const QByteArray bareOutput = QFile::encodeName(folder.filePath(QStringLiteral("bare.avi")));
    qputenv("FAKE_FFMPEG_LINES", QByteArray::number(LineCount));
    const FakeFfmpegOnPath floodingFfmpeg("flood");
    // Nothing but the fake on PATH. The window's run still probes its input and checks the
    // fake's output through the probe helper, as a user's run does; the check fails the job.
    qputenv("PATH", qgetenv("PATH").split(':').value(0));

    QTextStream& out = Figures::out();
    out << "window flood: " << LineCount << " lines of ~80 characters into the window, " << runs
        << " runs" << Qt::endl;
    QList<double> ratios;
    QList<double> windowSeconds;
    QList<double> lateness; // of all runs: one run gives only about 100 samples
    double peakIncreaseMB = 0;
    for (int run = 0; run < runs; ++run) {
        // Alternate the order, so neither side always runs on a machine the other warmed.
        BareReader::Run bare;
        if (run % 2) {
            bare = BareReader::drain(FAKE_FFMPEG_PATH, {"-i", "flood.mp4", bareOutput});
        }
        const WindowRun window = floodThroughWindow(folder.path());
        if (run % 2 == 0) {
            bare = BareReader::drain(FAKE_FFMPEG_PATH, {"-i", "flood.mp4", bareOutput});
        }
        ratios << bare.seconds / window.seconds;
        windowSeconds << window.seconds;
        lateness << window.latenessMs;
        peakIncreaseMB = std::max(peakIncreaseMB, window.peakIncreaseMB);
        out << "  run " << run + 1 << ": bare reader " << bare.seconds << " s, window "
            << window.seconds << " s; timer lateness median " << Figures::median(window.latenessMs)
            << " ms, max " << Figures::quantile(window.latenessMs, 1) << " ms; peak memory +"
            << window.peakIncreaseMB << " MB; " << window.logLines << " log lines kept; \""
            << window.endMessage << '"' << Qt::endl;
    }

    Figures::report(QStringLiteral("window flood, time to drain into the window"),
                    Figures::median(windowSeconds), "s");
    const bool ratioMet = Figures::reportAtLeast(QStringLiteral("window flood, throughput ratio"),
                                                 Figures::median(ratios), GoalRatio);
    Figures::report(QStringLiteral("window flood, 10 ms timer lateness median"),
                    Figures::median(lateness), "ms");
    const bool latenessMet =
        Figures::reportAtMost(QStringLiteral("window flood, 10 ms timer lateness p99"),
                              Figures::quantile(lateness, 0.99), GoalLatenessP99Ms, "ms");
    Figures::report(QStringLiteral("window flood, longest timer lateness"),
                    Figures::quantile(lateness, 1), "ms");
    const bool memoryMet =
        Figures::reportAtMost(QStringLiteral("window flood, peak resident memory increase"),
                              peakIncreaseMB, GoalPeakIncreaseMB, "MB");
    return ratioMet && latenessMet && memoryMet ? 0 : 1;
}
