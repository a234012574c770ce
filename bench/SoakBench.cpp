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
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <csignal>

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

struct Soak {
    ProcessVitals::Sample early; // after job EarlyJob
    ProcessVitals::Sample last;  // after the last job
    bool allDone = false;        // no job failed or was skipped, or the soak means little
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
    Soak soak;
    bool earlyTaken = false;
    bool lastTaken = false;
    QObject::connect(files->model(), &QAbstractItemModel::dataChanged, &window, [&] {
        const int done = doneJobs->text().section(QLatin1Char(' '), 2, 2).toInt();
        if (done == EarlyJob && !earlyTaken) {
            soak.early = ProcessVitals::of(QCoreApplication::applicationPid());
            earlyTaken = true;
        }
        if (done == jobs && !lastTaken) {
            soak.last = ProcessVitals::of(QCoreApplication::applicationPid());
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
    return soak;
}

void printSample(const QString& when, const ProcessVitals::Sample& sample) {
    Figures::out() << "  " << when << ": " << sample.descriptors << " descriptors, "
                   << sample.threads << " threads, " << double(sample.residentKiB) / 1024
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
    const bool windowMet =
        reportSoak(QStringLiteral("window"), windowJobs, soakWindow(windowFolder, windowJobs));
    return cliMet && windowMet ? 0 : 1;
}
