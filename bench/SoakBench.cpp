// Soak: many short jobs, plain stream copies of a small clip, first through the real
// reelprep-cli --jobs 2, then through the real window (two at once too) on the offscreen platform.
// The open descriptors, threads and resident memory of the process that runs the engine, after job
// 100 and after the last job, show whether the jobs leave anything behind in it. Arguments: the
// number of jobs through reelprep-cli, then through the window.
#include "CameraClip.h"
#include "Figures.h"
#include "ProcessVitals.h"
#include "WindowSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <csignal>
#include <malloc.h>

namespace {

constexpr int DefaultCliJobs = 2000;
constexpr int DefaultWindowJobs = 500;
constexpr int EarlyJob = 100;
constexpr int ConversionsAtOnce = 2;
constexpr double GoalMemoryGrowthMB = 5;
constexpr int RunTimeoutMs = 3600000;
const QString Cli = QStringLiteral(REELPREP_CLI_PATH);
// Small enough that a copy costs little more than starting ffmpeg: what is soaked is the engine.
const CameraClip::Shape SmallClip{.width = 160, .height = 90, .seconds = 1};

// What the window's own process holds beyond its resident size: glibc's heap, split into the
// bytes handed out (live data) and the freed bytes it keeps for later, and the log pane's text.
// Tells growing data from a heap that only keeps what it once needed.
struct WindowHolds {
    double heapInUseMB = 0;
    double heapFreeHeldMB = 0;
    int logLines = 0;
    int logCharacters = 0;
};

// The window's process at one count of done jobs.
struct HundredSample {
    int doneJobs = 0;
    qint64 residentKiB = 0;
    WindowHolds holds;
};

struct Soak {
    ProcessVitals::Sample early; // after job EarlyJob
    ProcessVitals::Sample last;  // after the last job
    bool allDone = false;        // no job failed or was skipped, or the soak means little
    // The window's side only.
    WindowHolds earlyHolds;
    WindowHolds lastHolds;
    QList<HundredSample> everyHundred; // at the start, after job 100, 200, ...
    WindowHolds logEmptied;            // after the run, once the log pane is emptied
    qint64 trimmedResidentKiB = 0;     // then once the heap gave back what it could (malloc_trim)
};

// `count` copies of one small clip in a new folder `folder`.
void makeInputs(const QString& folder, int count) {
    QDir().mkpath(folder);
    const auto input = [&](int number) {
        return QDir(folder).filePath(QStringLiteral("clip_%1.mp4").arg(number, 5, 10, QChar('0')));
    };
    if (!CameraClip::make(input(1), SmallClip)) {
        qFatal("could not make the input clip with ffmpeg");
    }
    for (int number = 2; number <= count; ++number) {
        if (!QFile::copy(input(1), input(number))) {
            qFatal("could not copy the input clip");
        }
    }
}

// The figures of a process that keeps running: stopped while /proc is read, so it cannot move
// on (or end) between reading its descriptors, its threads and its memory.
ProcessVitals::Sample stoppedSample(qint64 pid) {
    ::kill(pid_t(pid), SIGSTOP);
    const ProcessVitals::Sample sample = ProcessVitals::of(pid);
    ::kill(pid_t(pid), SIGCONT);
    return sample;
}

// reelprep-cli writes "[i/N] done: output" to standard error as job i finishes. Job EarlyJob is
// recognised by its own line, the last job by the N-th such line (with two at once, jobs may
// finish out of order). Each sample is taken the moment its line arrives.
Soak soakCli(const QString& folder, int jobs) {
    QProcess cli;
    cli.setStandardInputFile(QProcess::nullDevice());
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.setReadChannel(QProcess::StandardError);
    cli.start(Cli, {"--copy", "--jobs", QString::number(ConversionsAtOnce), folder});
    if (!cli.waitForStarted()) {
        qFatal("reelprep-cli did not start");
    }
    const QByteArray earlyLine = QStringLiteral("[%1/%2] ").arg(EarlyJob).arg(jobs).toUtf8();
    Soak soak;
    int finished = 0;
    int done = 0;
    while (cli.canReadLine() || cli.waitForReadyRead(RunTimeoutMs)) {
        while (cli.canReadLine()) {
            const QByteArray line = cli.readLine();
            if (!line.startsWith('[')) {
                continue;
            }
            ++finished;
            done += line.contains("] done") ? 1 : 0;
            if (line.startsWith(earlyLine)) {
                soak.early = stoppedSample(cli.processId());
            }
            if (finished == jobs) {
                soak.last = stoppedSample(cli.processId());
            }
        }
    }
    cli.waitForFinished(-1);
    soak.allDone = done == jobs;
    return soak;
}

WindowHolds windowHolds(const QPlainTextEdit& log) {
    const struct mallinfo2 heap = ::mallinfo2();
    return {.heapInUseMB = double(heap.uordblks + heap.hblkhd) / 1e6,
            .heapFreeHeldMB = double(heap.fordblks) / 1e6,
            .logLines = log.blockCount(),
            .logCharacters = log.document()->characterCount()};
}

qint64 residentKiBOfThisProcess() {
    return ProcessVitals::of(QCoreApplication::applicationPid()).residentKiB;
}

// The window runs the engine in this process. It shows "Done Jobs i of N" before it marks the
// finished job's row in the file list, so at each change of a row the label holds the count
// that row's job made; each sample is taken there, inside the window's handling of that job.
Soak soakWindow(const QString& folder, int jobs) {
    WindowSession session;
    session.show();
    session.addFolder(folder);
    Reelprep::Form1& window = session.window();
    window.findChild<QCheckBox*>(QStringLiteral("select_all"))->click();
    window.findChild<QSpinBox*>(QStringLiteral("spin_conversions"))->setValue(ConversionsAtOnce);
    const auto* doneJobs = window.findChild<QLabel*>(QStringLiteral("label_done_jobs"));
    const auto* files = window.findChild<QListWidget*>(QStringLiteral("MP4ListBox"));
    auto* log = window.findChild<QPlainTextEdit*>(QStringLiteral("errorTextBox"));
    Soak soak;
    bool earlyTaken = false;
    bool lastTaken = false;
    QObject::connect(files->model(), &QAbstractItemModel::dataChanged, &window, [&] {
        const int done = doneJobs->text().section(QLatin1Char(' '), 2, 2).toInt();
        if (done % EarlyJob == 0 &&
            (soak.everyHundred.isEmpty() || soak.everyHundred.last().doneJobs != done)) {
            soak.everyHundred.append({done, residentKiBOfThisProcess(), windowHolds(*log)});
        }
        if (done == EarlyJob && !earlyTaken) {
            soak.early = ProcessVitals::of(QCoreApplication::applicationPid());
            soak.earlyHolds = windowHolds(*log);
            earlyTaken = true;
        }
        if (done == jobs && !lastTaken) {
            soak.last = ProcessVitals::of(QCoreApplication::applicationPid());
            soak.lastHolds = windowHolds(*log);
            lastTaken = true;
        }
    });
    session.clickRun();
    if (!session.waitForMessages(1, RunTimeoutMs)) {
        qFatal("the window's run did not end within %d s", RunTimeoutMs / 1000);
    }
    const QString endMessage = session.dialogs().messages.value(0).text;
    Figures::out() << "window's end message: \"" << endMessage << '"' << Qt::endl;
    soak.allDone = endMessage == QStringLiteral("Conversions are done!");
    // What the log pane held, and what of the resident memory was the heap's spare room.
    log->clear();
    soak.logEmptied = windowHolds(*log);
    ::malloc_trim(0);
    soak.trimmedResidentKiB = residentKiBOfThisProcess();
    return soak;
}

void printSample(const QString& when, const ProcessVitals::Sample& sample) {
    Figures::out() << "  " << when << ": " << sample.descriptors << " descriptors, "
                   << sample.threads << " threads, " << double(sample.residentKiB) / 1024
                   << " MiB resident" << Qt::endl;
}

void printHolds(const QString& when, const WindowHolds& holds) {
    Figures::out() << "  " << when << ": heap " << holds.heapInUseMB << " MB in use, "
                   << holds.heapFreeHeldMB << " MB freed and kept; log pane " << holds.logLines
                   << " lines, " << holds.logCharacters << " characters" << Qt::endl;
}

// The window's process: where its memory went between the samples.
void reportWindowHolds(int jobs, const Soak& soak) {
    printHolds(QStringLiteral("after job %1").arg(EarlyJob), soak.earlyHolds);
    printHolds(QStringLiteral("after job %1").arg(jobs), soak.lastHolds);
    printHolds(QStringLiteral("after the run, log emptied"), soak.logEmptied);
    Figures::out() << "  every " << EarlyJob
                   << " jobs (job: MiB resident, MB heap in use, log lines):";
    for (const HundredSample& sample : soak.everyHundred) {
        Figures::out() << ' ' << sample.doneJobs << ": " << double(sample.residentKiB) / 1024
                       << ", " << sample.holds.heapInUseMB << ", " << sample.holds.logLines << ';';
    }
    Figures::out() << Qt::endl;
    Figures::out() << "  then after malloc_trim: " << double(soak.trimmedResidentKiB) / 1024
                   << " MiB resident" << Qt::endl;
}

bool reportSoak(const QString& side, int jobs, const Soak& soak) {
    Figures::out() << side << ", " << jobs << " jobs" << (soak.allDone ? "" : ", NOT all done")
                   << Qt::endl;
    printSample(QStringLiteral("after job %1").arg(EarlyJob), soak.early);
    printSample(QStringLiteral("after job %1").arg(jobs), soak.last);
    const double memoryGrowthMB =
        double(soak.last.residentKiB - soak.early.residentKiB) * 1024 / 1e6;
    const bool memoryMet = Figures::reportAtMost(side + QStringLiteral(", resident memory growth"),
                                                 memoryGrowthMB, GoalMemoryGrowthMB, "MB");
    const bool descriptorsMet =
        Figures::reportAtMost(side + QStringLiteral(", descriptor growth"),
                              soak.last.descriptors - soak.early.descriptors, 0);
    const bool threadsMet = Figures::reportAtMost(side + QStringLiteral(", thread growth"),
                                                  soak.last.threads - soak.early.threads, 0);
    // A process that had already ended has no threads left to count.
    const bool sampled = soak.early.threads > 0 && soak.last.threads > 0;
    return memoryMet && descriptorsMet && threadsMet && sampled && soak.allDone;
}

} // namespace

int main(int argc, char* argv[]) {
    WindowSession::selectOffscreenPlatform();
    const QApplication application(argc, argv);
    const int cliJobs = Figures::runCount(argc, argv, DefaultCliJobs);
    const int windowJobs = Figures::runCount(argc, argv, DefaultWindowJobs, 2);
    if (cliJobs < EarlyJob || windowJobs < EarlyJob) {
        qFatal("each side needs at least %d jobs", EarlyJob);
    }
    const QTemporaryDir folder;
    const QString cliFolder = folder.filePath(QStringLiteral("cli"));
    const QString windowFolder = folder.filePath(QStringLiteral("window"));
    makeInputs(cliFolder, cliJobs);
    makeInputs(windowFolder, windowJobs);

    Figures::out() << "soak: plain copies of a " << SmallClip.width << 'x' << SmallClip.height
                   << ' ' << SmallClip.seconds << " s H.264 + AAC clip; " << cliJobs
                   << " through reelprep-cli --jobs 2, " << windowJobs << " through the window"
                   << Qt::endl;
    const bool cliMet =
        reportSoak(QStringLiteral("reelprep-cli"), cliJobs, soakCli(cliFolder, cliJobs));
    const Soak window = soakWindow(windowFolder, windowJobs);
    const bool windowMet = reportSoak(QStringLiteral("window"), windowJobs, window);
    reportWindowHolds(windowJobs, window);
    return cliMet && windowMet ? 0 : 1;
}
