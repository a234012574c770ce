// What the runner does when things go wrong: broken inputs, a missing ffmpeg, folders that
// cannot be written, crashes, hangs (of ffmpeg or ffprobe), floods of output, and Stop. A fake
// ffmpeg stands in only where the real one cannot misbehave on demand.
#include "FakeFfmpegOnPath.h"
#include "JobTable.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Reelprep;

class JobRunnerFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void failsBrokenInputsAndGoesOn();
    void stopsRunWhenFfmpegIsMissing();
    void failsOnlyJobsWhoseFolderCannotBeCreated();
    void failsJobWhoseFolderIsReadOnly();
    void reportsCrashAndNonZeroExit_data();
    void reportsCrashAndNonZeroExit();
    void passesArgumentsUnchanged();
    void drainsFloodOfOutputInOrder();
    void stopEndsFfmpegAndLeavesNoPartialFile_data();
    void stopEndsFfmpegAndLeavesNoPartialFile();
    void stopKeepsFileItWouldReplace();
    void stopCutsShortHungFfprobe();
    void goesOnWhenFfprobeDoesNotAnswer();
    void destroyingRunnerLeavesNoFfmpeg();
    void refusesSecondRunWhileRunning();
    void judgesJobThatFinishedAsStopCame();
    void keepsOutputBeingCheckedWhenStopped();
    void givesFfmpegNoInput();
    void tellsWhyFfmpegCouldNotStart_data();
    void tellsWhyFfmpegCouldNotStart();
    void failsJobWhenDiskFillsAndGoesOn();
    void stopsStalledFfmpegAndGoesOn_data();
    void stopsStalledFfmpegAndGoesOn();
    void tellsHowRealFfmpegEndedBySignal_data();
    void tellsHowRealFfmpegEndedBySignal();
};

namespace {

const QString FakeFfmpeg = QStringLiteral(FAKE_FFMPEG_PATH);

// The mode lies in the environment, not in the returned settings, so a second call changes it for
// every fake started afterwards, including one that stands in for ffprobe. Tests that want a probe
// set ffprobeProgram after this call.
RunSettings fakeSettings(const QByteArray& mode) {
    qputenv("FAKE_FFMPEG_MODE", mode);
    RunSettings settings;
    settings.ffmpegProgram = FakeFfmpeg;
    settings.ffprobeProgram.clear(); // the fake writes no real media to check
    return settings;
}

// With default options each input gives one copy job, in the order of the inputs, so tests can
// match jobs and results by index. The inputs need not exist when the fake runs, as it succeeds
// without them.
QList<Job> plainJobs(const QStringList& inputs) {
    return CreateArgsList(inputs, JobOptions{});
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Qt Test calls this after each test function and each data row, also after a failed one. A
// FAKE_FFMPEG_EXIT of 3 left behind would, for example, break passesArgumentsUnchanged(), which
// uses the same "lines" mode and expects success.
void JobRunnerFaultsTest::cleanup() {
    qunsetenv("FAKE_FFMPEG_MODE");
    qunsetenv("FAKE_FFMPEG_EXIT");
    qunsetenv("FAKE_FFMPEG_LINES");
    qunsetenv("FAKE_FFMPEG_ARGS");
    // Retries for a while instead of looking once, since a process may need a moment to disappear
    // after its run has ended.
    QTRY_COMPARE(runningFakeFfmpegs(), 0);
}

void JobRunnerFaultsTest::failsBrokenInputsAndGoesOn() {
    QTemporaryDir folder;
    writeFile(folder.filePath("corrupt.mp4"), QByteArray(4096, '\x5a'));
    writeFile(folder.filePath("empty.mp4"), {});
    QVERIFY(TestMedia::copyClip(folder.filePath("good.mp4")));
    // The broken files come first, so the success of the third job shows that the run went on
    // after two failures.
    const QList<Job> jobs = plainJobs({folder.filePath("corrupt.mp4"), folder.filePath("empty.mp4"),
                                       folder.filePath("good.mp4")});

    const RunRecord record = runToEnd(jobs);

    QCOMPARE(record.results.size(), 3);
    QCOMPARE(record.results.at(0).outcome, JobOutcome::Failed);
    QCOMPARE(record.results.at(1).outcome, JobOutcome::Failed);
    QCOMPARE(record.results.at(2).outcome, JobOutcome::Succeeded);
    // ffmpeg's last words say why; they must reach the log before the verdict.
    QVERIFY(record.log.contains("Invalid data found when processing input\nFAILED: ffmpeg exited "
                                "with code 1"));
    QVERIFY(!QFileInfo::exists(jobs.at(0).output));
    QVERIFY(!QFileInfo::exists(jobs.at(1).output));
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
    QCOMPARE(record.summary.failed, 2);
    // Failed jobs count as done: two failed and one succeeded make 3.
    QCOMPARE(record.summary.doneJobs(), 3);
}

void JobRunnerFaultsTest::stopsRunWhenFfmpegIsMissing() {
    QTemporaryDir folder;
    const QByteArray path = qgetenv("PATH");
    // Set up before PATH is changed, so the old value comes back even when a failed check returns
    // early. Otherwise later tests would not find the real programs either.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    // The only folder in PATH is an empty one, so the search for ffmpeg finds nothing on a machine
    // that has it installed.
    qputenv("PATH", QFile::encodeName(folder.path()));
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4"), folder.filePath("b.mp4")});

    const RunRecord record = runToEnd(jobs);

    QVERIFY(record.finished);
    // Two jobs but one result: a missing ffmpeg would fail every further job in the same way, so
    // it ends the run and is reported as its fatal error.
    QCOMPARE(record.results.size(), 1);
    QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
    QVERIFY(record.summary.fatalError.contains("ffmpeg could not be started"));
    QVERIFY(record.summary.endMessage().contains("apt-get install ffmpeg"));
    QVERIFY(record.log.contains("FAILED: ffmpeg could not be started"));
}

void JobRunnerFaultsTest::failsOnlyJobsWhoseFolderCannotBeCreated() {
    QTemporaryDir folder;
    QVERIFY(TestMedia::copyClip(folder.filePath("a.mp4")));
    // A plain file already holds the name of the HQ sub-folder, so creating that folder fails for
    // any user, root included.
    writeFile(folder.filePath("AVI_HQ"), "not a folder");
    // The copy is on by default, so one input gives three jobs: copy, HQ and LQ, at 0, 1 and 2.
    // Only the middle one needs the blocked folder.
    JobOptions options;
    options.generateHQ = true;
    options.generateLQ = true;
    options.subDirectoryHQ = true;
    options.subDirectoryLQ = true;

    const RunRecord record = runToEnd(CreateArgsList({folder.filePath("a.mp4")}, options));

    QCOMPARE(record.results.at(0).outcome, JobOutcome::Succeeded);
    QCOMPARE(record.results.at(1).outcome, JobOutcome::Failed);
    QCOMPARE(record.results.at(2).outcome, JobOutcome::Succeeded);
    QVERIFY(record.log.contains(
        QString("FAILED: cannot create folder \"%1\"").arg(folder.filePath("AVI_HQ"))));
    QVERIFY(record.log.contains("ffmpeg was not started"));
    QVERIFY(QFileInfo::exists(folder.filePath("MPG_LQ/a_lq.mpg")));
}

// As an ordinary user the folder loses its write permission; root writes anyway, so for root
// (as in CI) the folder becomes a read-only bind mount of itself.
void JobRunnerFaultsTest::failsJobWhoseFolderIsReadOnly() {
    QTemporaryDir folder;
    // The second job's clip lies in a folder that stays writable, to show that the failure touches
    // only the job in the locked one.
    QTemporaryDir writable;
    const QString locked = folder.filePath("locked");
    QVERIFY(QDir(folder.path()).mkdir("locked"));
    QVERIFY(TestMedia::copyClip(locked + "/a.mp4"));
    QVERIFY(TestMedia::copyClip(writable.filePath("b.mp4")));
    const bool root = geteuid() == 0;
    // Two steps are needed: the bind mount makes the folder a mount point of its own, and the
    // remount then makes that mount read-only without touching the file system below it.
    if (root && (TestMedia::runProgram("mount", {"--bind", locked, locked}) != 0 ||
                 TestMedia::runProgram("mount", {"-o", "remount,ro,bind", locked}) != 0)) {
        // The first mount may have worked and only the remount failed. QSKIP leaves the function
        // and the guard below does not exist yet, so the mount has to be undone here.
        TestMedia::runProgram("umount", {locked});
        QSKIP("this machine does not let the test make a read-only bind mount");
    }
    if (!root) {
        // Read and execute permission stay, so the clip can still be opened; without write
        // permission no file can be created beside it.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    }
    // Declared after the temporary folder and so run before that folder's destructor, which could
    // not delete the contents of a read-only folder.
    const auto restore = qScopeGuard([&] {
        if (root) {
            TestMedia::runProgram("umount", {locked});
        } else {
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    });

    const RunRecord record = runToEnd(plainJobs({locked + "/a.mp4", writable.filePath("b.mp4")}));

    QCOMPARE(record.results.at(0).outcome, JobOutcome::Failed);
    const QString reason = record.results.at(0).reason;
    // The two ways of locking give different system errors, and the reason must carry the one that
    // applies.
    QVERIFY2(reason.contains(root ? "Read-only file system" : "Permission denied"),
             qPrintable(reason));
    QVERIFY(reason.contains("ffmpeg was not started"));
    QCOMPARE(record.results.at(1).outcome, JobOutcome::Succeeded);
}

void JobRunnerFaultsTest::reportsCrashAndNonZeroExit_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("reason");
    // With ffmpeg's own last line, which says why.
    // A crash says where, and passes over the report and the banner printed after the error.
    QTest::newRow("crash") << QByteArray("crash")
                           << "ffmpeg crashed (signal 6, aborted) at 1.2 s of 4.0 s: [h264 @ "
                              "0x55d0c0a1b2c0] error while decoding MB 7 2, bytestream -5";
    QTest::newRow("exit code") << QByteArray("lines") << "ffmpeg exited with code 3: line 3";
}

void JobRunnerFaultsTest::reportsCrashAndNonZeroExit() {
    QFETCH(QByteArray, mode);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    // Set for both rows, but a process killed by a signal has no exit code, so the crash row must
    // name the signal and not the 3.
    qputenv("FAKE_FFMPEG_EXIT", "3");
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4"), folder.filePath("b.mp4")});

    const RunRecord record = runToEnd(jobs, fakeSettings(mode));

    // Unlike an ffmpeg that cannot be started, one that crashes or exits with an error costs only
    // its own job, so the second job is tried as well.
    QCOMPARE(record.results.size(), 2);
    QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
    QCOMPARE(record.results.first().reason, reason);
    // The log must close the job's block straight after the verdict: an empty line, then a rule of
    // 47 dashes.
    QVERIFY(record.log.contains("FAILED: " + reason + "\n\n" + QString(47, '-')));
    QVERIFY(!QFileInfo::exists(jobs.first().output));
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

void JobRunnerFaultsTest::passesArgumentsUnchanged() {
    QTemporaryDir folder;
    const QString argsFile = folder.filePath("args");
    qputenv("FAKE_FFMPEG_ARGS", QFile::encodeName(argsFile));
    const QString input = folder.filePath("a\" -y \\b $(id) \n日本.MP4");
    const QList<Job> jobs = plainJobs({input});

    const RunRecord record = runToEnd(jobs, fakeSettings("lines"));

    QFile file(argsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList received = QString::fromUtf8(file.readAll()).split(QChar(0));
    received.removeLast(); // after the last NUL
    const QString written = received.takeLast();
    // -y and -truncate 0 only let ffmpeg into the empty temporary file the runner reserved;
    // -nostdin keeps it off a standard input it has no use for.
    const QStringList expected = QStringList{"-nostdin", "-y"} +
                                 jobs.first().arguments.mid(0, jobs.first().arguments.size() - 1) +
                                 QStringList{"-truncate", "0"};
    QCOMPARE(received, expected);
    QCOMPARE(QFileInfo(written).path(), QFileInfo(jobs.first().output).path());
    QCOMPARE(QFileInfo(written).suffix(), QString("AVI"));
    QCOMPARE(record.results.first().outcome, JobOutcome::Succeeded);
    QVERIFY(QFileInfo::exists(jobs.first().output));
    // The log shows the command with the final name, not the temporary one.
    QVERIFY(record.log.contains("\nffmpeg " + jobs.first().commandLine() + "\n"));
}

void JobRunnerFaultsTest::drainsFloodOfOutputInOrder() {
    QTemporaryDir folder;
    // Far more than a pipe buffers. If the runner did not keep reading, the child would block in a
    // write and never exit.
    constexpr int Lines = 50000;
    qputenv("FAKE_FFMPEG_LINES", QByteArray::number(Lines));

    const RunRecord record = runToEnd(plainJobs({folder.filePath("a.mp4")}), fakeSettings("flood"));

    QCOMPARE(record.results.first().outcome, JobOutcome::Succeeded);
    // An exact count shows that no line was lost, cut apart or logged twice.
    QCOMPARE(record.log.count("frame="), Lines);
    const qsizetype first = record.log.indexOf("frame=000000");
    const qsizetype last =
        record.log.indexOf(QString("frame=%1").arg(Lines - 1, 6, 10, QChar('0')));
    QVERIFY(first > 0 && last > first);
    QVERIFY(!record.log.contains('\r'));
}

void JobRunnerFaultsTest::stopEndsFfmpegAndLeavesNoPartialFile_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("ffmpeg ends on SIGTERM") << QByteArray("hang");
    QTest::newRow("ffmpeg ignores SIGTERM, is killed") << QByteArray("ignore-term");
}

void JobRunnerFaultsTest::stopEndsFfmpegAndLeavesNoPartialFile() {
    QFETCH(QByteArray, mode);
    QTemporaryDir folder;
    RunSettings settings = fakeSettings(mode);
    // Kept short because the "ignore-term" row has to sit it out in full before the process is
    // killed.
    settings.stopGracePeriod = std::chrono::milliseconds(300);
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4"), folder.filePath("b.mp4")});
    JobRunner runner;
    // Attached before the run starts, so that no signal of the run is missed.
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(jobs, settings));
    // Stop has to land while ffmpeg is running. Pressed earlier it would end the job before ffmpeg
    // starts, which is another path.
    QTRY_VERIFY(recorder.log.contains("working"));
    QCOMPARE(TestMedia::partialFiles(folder.path()).size(), 1);

    runner.stop();

    QVERIFY(recorder.waitForRun(10000));
    // The second job is neither started nor reported; the list ends with the job that was stopped.
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Stopped);
    QVERIFY(recorder.summaries.first().stopped);
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
    QVERIFY(!QFileInfo::exists(jobs.at(0).output));
    QVERIFY(!QFileInfo::exists(jobs.at(1).output));
    // Compared at once, without retries: when the run is reported as ended, the process must
    // already be gone.
    QCOMPARE(runningFakeFfmpegs(), 0);
    QVERIFY(!runner.isRunning());
}

void JobRunnerFaultsTest::stopKeepsFileItWouldReplace() {
    QTemporaryDir folder;
    RunSettings settings = fakeSettings("hang");
    // Makes the existing file one that the job may replace, so that only the stop stands between
    // it and being overwritten.
    settings.overwriteExisting = true;
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4")});
    writeFile(jobs.first().output, "precious");
    JobRunner runner;
    RunRecorder recorder(runner);
    runner.ExecuteJobsList(jobs, settings);
    QTRY_VERIFY(recorder.log.contains("working"));

    runner.stop();

    QVERIFY(recorder.waitForRun(10000));
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Stopped);
    QFile output(jobs.first().output);
    QVERIFY(output.open(QIODevice::ReadOnly));
    // The unfinished data went to the temporary file, so the old content stays untouched until a
    // job has succeeded.
    QCOMPARE(output.readAll(), QByteArray("precious"));
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

// The probe's own timeout is far longer than the wait here: only the stop can end it in time.
void JobRunnerFaultsTest::stopCutsShortHungFfprobe() {
    QTemporaryDir folder;
    RunSettings settings = fakeSettings("hang");
    // Set after fakeSettings(), which clears it. Both programs are now the fake, in the one mode
    // they share.
    settings.ffprobeProgram = FakeFfmpeg;
    settings.probeTimeout = std::chrono::minutes(10);
    JobRunner runner;
    RunRecorder recorder(runner);
    runner.ExecuteJobsList(plainJobs({folder.filePath("a.mp4"), folder.filePath("b.mp4")}),
                           settings);
    // The sign to act on is the process itself: the probe of the first input runs before ffmpeg,
    // so the one fake alive here is the probe.
    QTRY_COMPARE(runningFakeFfmpegs(), 1);

    runner.stop();

    QVERIFY(recorder.waitForRun(10000));
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Stopped);
    QCOMPARE(recorder.results.first().reason, QString("stopped before ffmpeg was started"));
    QCOMPARE(runningFakeFfmpegs(), 0);
}

void JobRunnerFaultsTest::goesOnWhenFfprobeDoesNotAnswer() {
    QTemporaryDir folder;
    QVERIFY(TestMedia::copyClip(folder.filePath("a.mp4")));
    RunSettings settings = fakeSettings("hang"); // for the fake standing in for ffprobe
    // The mode "hang" would hold up the conversion too, so ffmpeg goes back to the real one and
    // only the probe hangs.
    settings.ffmpegProgram = "ffmpeg";
    settings.ffprobeProgram = FakeFfmpeg;
    settings.probeTimeout = std::chrono::milliseconds(300);
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4")});

    const RunRecord record = runToEnd(jobs, settings);

    // An unanswered probe is no proof of a bad output, so the file is kept and the job ends with a
    // warning. The probe is asked twice, about the input before the conversion and about the
    // output after it, and neither timeout fails the job.
    QCOMPARE(record.results.first().outcome, JobOutcome::SucceededWithWarnings);
    QCOMPARE(record.results.first().reason,
             QString("the output was not checked: ffprobe did not answer within 0.3 s"));
    QVERIFY(record.log.contains("Note: ffprobe did not answer within 0.3 s about the input"));
    QVERIFY(!TestMedia::videoStream(jobs.first().output).isEmpty());
    QCOMPARE(runningFakeFfmpegs(), 0);
}

void JobRunnerFaultsTest::destroyingRunnerLeavesNoFfmpeg() {
    QTemporaryDir folder;
    const RunSettings settings = fakeSettings("ignore-term");
    {
        JobRunner runner;
        RunRecorder recorder(runner);
        runner.ExecuteJobsList(plainJobs({folder.filePath("a.mp4")}), settings);
        QTRY_VERIFY(recorder.log.contains("working"));
    }
    QCOMPARE(runningFakeFfmpegs(), 0);
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

void JobRunnerFaultsTest::refusesSecondRunWhileRunning() {
    QTemporaryDir folder;
    const RunSettings settings = fakeSettings("hang");
    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(plainJobs({folder.filePath("a.mp4")}), settings));
    // Refused by its return value; the run in progress goes on and can still be stopped as usual.
    QVERIFY(!runner.ExecuteJobsList(plainJobs({folder.filePath("b.mp4")}), settings));
    runner.stop();
    QVERIFY(recorder.waitForRun(10000));
    // Once the first run has ended the same runner takes another. An empty list is accepted and
    // gives a run with nothing to do, which still sends its summary, the second after that of the
    // stopped run.
    QVERIFY(runner.ExecuteJobsList({}, settings));
    QTRY_COMPARE(recorder.summaries.size(), 2);
    QCOMPARE(recorder.summaries.last().endMessage(), QString("Conversions are done!"));
}

// A stalled ffmpeg (one progress line, then nothing) is stopped and its job fails naming the
// stall and the input; one that creeps on is left to finish; the run goes on either way.
void JobRunnerFaultsTest::stopsStalledFfmpegAndGoesOn_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<JobOutcome>("outcome");
    QTest::newRow("stalled") << QByteArray("progress") << JobOutcome::Failed;
    QTest::newRow("slow but moving") << QByteArray("creep") << JobOutcome::Succeeded;
}

void JobRunnerFaultsTest::stopsStalledFfmpegAndGoesOn() {
    QFETCH(QByteArray, mode);
    QFETCH(JobOutcome, outcome);
    QTemporaryDir folder;
    RunSettings settings = fakeSettings(mode);
    // Has to be longer than the pause between two signs of progress in "creep" mode, or the slow
    // row would be taken for a stall. The 1000 ms appear as "1 s" in the reason.
    settings.stallTimeout = std::chrono::milliseconds(1000);
    settings.stopGracePeriod = std::chrono::milliseconds(300);
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4"), folder.filePath("b.mp4")});

    const RunRecord run = runToEnd(jobs, settings);

    QVERIFY(run.finished);
    // Both jobs run in the same mode, so a second result shows that the first stall did not end
    // the run.
    QCOMPARE(run.results.size(), 2);
    for (const JobResult& result : run.results) {
        QCOMPARE(result.outcome, outcome);
    }
    if (outcome == JobOutcome::Failed) {
        QVERIFY2(run.results.first().reason.startsWith(
                     "ffmpeg made no progress for 1 s and was stopped; its input \"" +
                     folder.filePath("a.mp4") + "\""),
                 qPrintable(run.results.first().reason));
        QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
        // The inputs were never created, so after two failed jobs the folder must be empty.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{});
    }
}

// The real ffmpeg, frozen by SIGSTOP part way through a conversion: stopped (a stopped process
// takes SIGKILL), its partial file removed, the job failed as a stall.
void JobRunnerFaultsTest::tellsHowRealFfmpegEndedBySignal_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("reason"); // a pattern
    // Stopped, ffmpeg makes no progress: it is ended as a stall.
    QTest::newRow("stopped") << int(SIGSTOP) << R"(^ffmpeg made no progress for 5 s)";
    // ffmpeg's banner and report come after the last error it gave (none): they are no reason.
    QTest::newRow("segmentation fault")
        << int(SIGSEGV)
        << R"(^ffmpeg crashed \(signal 11, segmentation fault\) at \d+\.\d s of 20\.0 s$)";
}

// A real conversion, under way, gets a real signal.
void JobRunnerFaultsTest::tellsHowRealFfmpegEndedBySignal() {
    QFETCH(int, signal);
    QFETCH(QString, reason);
    // A crash leaves no core file behind in the test's folder.
    const rlimit noCore{0, 0};
    QCOMPARE(::setrlimit(RLIMIT_CORE, &noCore), 0);
    QTemporaryDir folder;
    TestMedia::ClipSpec clip;
    clip.seconds = 20.0;
    clip.width = 1280;
    clip.height = 720;
    QVERIFY(TestMedia::copyClip(folder.filePath("clip.mp4"), clip));
    JobOptions options;
    options.generateCopy = false;
    options.generateHQ = true;
    options.formatHQ = QStringLiteral("huffyuv");
    // Long enough that a busy machine's slow start is not taken for a stall.
    RunSettings settings;
    settings.stallTimeout = std::chrono::milliseconds(5000);
    settings.stopGracePeriod = std::chrono::milliseconds(500);
    // One ffmpeg, whose own end is told: a clip this long would be cut into segments.
    settings.segments = 1;
    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(
        runner.ExecuteJobsList(CreateArgsList({folder.filePath("clip.mp4")}, options), settings));
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.events.filter("progress 0 ").isEmpty(), 60000);
    QByteArray pids;
    QCOMPARE(TestMedia::runProgram("pgrep", {"-f", "ffmpeg .*" + folder.path()}, &pids), 0);
    for (const QByteArray& pid : pids.split('\n')) {
        if (!pid.isEmpty()) {
            QCOMPARE(::kill(pid_t(pid.toInt()), signal), 0);
        }
    }

    QVERIFY(recorder.waitForRun());

    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Failed);
    QVERIFY2(QRegularExpression(reason).match(recorder.results.first().reason).hasMatch(),
             qPrintable(recorder.results.first().reason));
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"clip.mp4"});
}

QTEST_GUILESS_MAIN(JobRunnerFaultsTest)
// ffmpeg exits 0 just as Stop comes: its file is whole and is kept; no further job starts.
void JobRunnerFaultsTest::judgesJobThatFinishedAsStopCame() {
    QTemporaryDir folder;
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4"), folder.filePath("b.mp4")});
    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(jobs, fakeSettings("finish-on-term")));
    QTRY_VERIFY(recorder.log.contains("working"));

    runner.stop();

    QVERIFY(recorder.waitForRun(10000));
    QCOMPARE(recorder.results.size(), 1);
    // The exit code decides, not the fact that a stop was asked for: a process that answers
    // SIGTERM by finishing with 0 has done its job.
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Succeeded);
    QCOMPARE(TestMedia::contents(jobs.at(0).output), QByteArray("partial data"));
    // The run still counts as stopped although its one result is a success, because the second job
    // was never begun.
    QVERIFY(recorder.summaries.first().stopped);
    QVERIFY(!QFileInfo::exists(jobs.at(1).output));
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

// Real ffmpeg and ffprobe; a wrapper holds ffprobe's check of the output, and the look at the
// next job's input, until the test has pressed Stop, so the stop lands while the finished file
// is being checked and the next job cannot have finished yet (a copy of a short clip takes
// less time than the test needs to see the check begin).
void JobRunnerFaultsTest::keepsOutputBeingCheckedWhenStopped() {
    QTemporaryDir folder;
    QVERIFY(TestMedia::copyClip(folder.filePath("a.mp4")));
    QVERIFY(TestMedia::copyClip(folder.filePath("b.mp4")));
    const QString probe = folder.filePath("held-ffprobe");
    // The wrapper tells calls apart by their arguments. A path with "reelprep-partial" is the
    // check of an output: it creates "checking" and waits for "go". The look at b.mp4 waits
    // without announcing itself, and the look at a.mp4 passes straight through, so the first job
    // can start. exec then hands over to ffprobe with the arguments unchanged.
    QVERIFY(TestMedia::writeFile(
        probe, QString("#!/bin/sh\n"
                       "case \"$*\" in *reelprep-partial*) touch '%1/checking' ;; esac\n"
                       "case \"$*\" in *reelprep-partial*|*/b.mp4)\n"
                       "  while [ ! -e '%1/go' ]; do sleep 0.05; done ;; esac\n"
                       "exec ffprobe \"$@\"\n")
                   .arg(folder.path())
                   .toUtf8()));
    QVERIFY(QFile::setPermissions(probe, QFile::ReadOwner | QFile::ExeOwner));
    RunSettings settings;
    settings.ffprobeProgram = probe;
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4"), folder.filePath("b.mp4")});
    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(jobs, settings));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.filePath("checking")), 60000);

    // The stop must come before "go" is written. The other way round, the check could finish
    // before the stop and the test would prove nothing.
    runner.stop();
    QVERIFY(TestMedia::writeFile(folder.filePath("go"), {}));

    QVERIFY(recorder.waitForRun());
    // The next job was taken up while the first one's output was checked: the stop ends it.
    QCOMPARE(recorder.results.size(), 2);
    // The stop does not throw away a finished file: the check is allowed to end and its verdict
    // counts.
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Succeeded);
    QCOMPARE(recorder.results.last().outcome, JobOutcome::Stopped);
    QVERIFY(!TestMedia::videoStream(jobs.at(0).output).isEmpty());
    QVERIFY(recorder.summaries.first().stopped);
    QVERIFY(!QFileInfo::exists(jobs.at(1).output));
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

// The test's own standard input is a pipe that never ends: a child that inherited it would
// wait for ever.
void JobRunnerFaultsTest::givesFfmpegNoInput() {
    QTemporaryDir folder;
    std::array<int, 2> pipeEnds{};
    // This process keeps the write end open and writes nothing, so a read from the pipe gets
    // neither data nor an end of file.
    QCOMPARE(::pipe(pipeEnds.data()), 0);
    // Keeps the original standard input under another descriptor, so that the guard below can put
    // it back, also after a failed check.
    const int savedInput = ::dup(STDIN_FILENO);
    ::dup2(pipeEnds[0], STDIN_FILENO);
    const auto restore = qScopeGuard([&] {
        ::dup2(savedInput, STDIN_FILENO);
        for (const int descriptor : {savedInput, pipeEnds[0], pipeEnds[1]}) {
            ::close(descriptor);
        }
    });

    const RunRecord record =
        runToEnd(plainJobs({folder.filePath("a.mp4")}), fakeSettings("read-stdin"));

    // Reached only if the child was given some other input that ends; with the pipe it would still
    // be waiting.
    QVERIFY(record.finished);
    QCOMPARE(record.results.first().outcome, JobOutcome::Succeeded);
}

void JobRunnerFaultsTest::tellsWhyFfmpegCouldNotStart_data() {
    QTest::addColumn<bool>("installed");
    QTest::newRow("not found") << false;
    QTest::newRow("found, not executable") << true;
}

// Only a missing ffmpeg is told to install it; any other failure gives its reason.
void JobRunnerFaultsTest::tellsWhyFfmpegCouldNotStart() {
    QFETCH(bool, installed);
    QTemporaryDir folder;
    // A full path, so PATH plays no part and each row meets exactly the file it describes, or
    // none.
    const QString program = folder.filePath("ffmpeg");
    if (installed) {
        // The file is written without execute permission, so the system refuses to start it, with
        // "Permission denied" and not as a missing file.
        QVERIFY(TestMedia::writeFile(program, "not a program"));
    }
    RunSettings settings;
    settings.ffmpegProgram = program;
    settings.ffprobeProgram.clear();

    const RunRecord record = runToEnd(plainJobs({folder.filePath("a.mp4")}), settings);

    const QString reason = record.summary.fatalError;
    QVERIFY2(reason.startsWith("ffmpeg could not be started"), qPrintable(reason));
    // One comparison covers both rows: the advice must be there when the file is missing and
    // absent when it exists.
    QCOMPARE(reason.contains("Install ffmpeg"), !installed);
    if (installed) {
        QVERIFY2(reason.contains("Permission denied"), qPrintable(reason));
    }
    QCOMPARE(record.results.first().reason, reason);
}

// A small file system of its own (tmpfs, mounted by the test) fills up during the first job.
void JobRunnerFaultsTest::failsJobWhenDiskFillsAndGoesOn() {
    if (geteuid() != 0) {
        QSKIP("mounting a small file system needs root");
    }
    QTemporaryDir folder;
    const QString small = folder.filePath("small");
    QVERIFY(QDir(folder.path()).mkdir("small"));
    if (TestMedia::runProgram("mount", {"-t", "tmpfs", "-o", "size=3m", "tmpfs", small}) != 0) {
        QSKIP("this machine does not let the test mount a tmpfs");
    }
    // Declared after the temporary folder, so it runs first: a mount point cannot be removed while
    // something is mounted on it.
    const auto unmount = qScopeGuard([&] { TestMedia::runProgram("umount", {small}); });
    TestMedia::ClipSpec threeSeconds;
    threeSeconds.seconds = 3.0;
    // The source lies on the small file system too and must leave room there for the copy that the
    // second job makes.
    QVERIFY(TestMedia::copyClip(small + "/a.mp4", threeSeconds));
    JobOptions hqOnly;
    hqOnly.generateCopy = false;
    hqOnly.generateHQ = true;
    // The big job goes first. The copy after it can succeed only if the space taken by the failed
    // job's partial file has been given back.
    QList<Job> jobs = CreateArgsList({small + "/a.mp4"}, hqOnly); // HuffYUV: far over 3 MB
    jobs << plainJobs({small + "/a.mp4"});
    RunSettings settings;
    settings.freeBytes = {}; // the guard would refuse the job before it starts

    const RunRecord record = runToEnd(jobs, settings);

    QCOMPARE(record.results.at(0).outcome, JobOutcome::Failed);
    // The system's own message has to reach the reason, as the exit code alone would not tell the
    // user that the disk is full.
    QVERIFY2(record.results.at(0).reason.contains("No space left on device"),
             qPrintable(record.results.at(0).reason));
    QVERIFY(record.log.contains("FAILED: ffmpeg exited with code"));
    QVERIFY(!QFileInfo::exists(jobs.at(0).output));
    QVERIFY(TestMedia::partialFiles(small).isEmpty());
    QCOMPARE(record.results.at(1).outcome, JobOutcome::Succeeded);
}

#include "JobRunnerFaultsTest.moc"
