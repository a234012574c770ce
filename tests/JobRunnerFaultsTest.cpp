// What the runner does when things go wrong: broken inputs, a missing ffmpeg, folders that
// cannot be written, crashes, hangs (of ffmpeg or ffprobe), floods of output, and Stop. A fake
// ffmpeg stands in only where the real one cannot misbehave on demand.
#include "FakeFfmpegOnPath.h"
#include "JobTable.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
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
};

namespace {

const QString FakeFfmpeg = QStringLiteral(FAKE_FFMPEG_PATH);

RunSettings fakeSettings(const QByteArray& mode) {
    qputenv("FAKE_FFMPEG_MODE", mode);
    RunSettings settings;
    settings.ffmpegProgram = FakeFfmpeg;
    settings.ffprobeProgram.clear(); // the fake writes no real media to check
    return settings;
}

QList<Job> plainJobs(const QStringList& inputs) {
    return CreateArgsList(inputs, JobOptions{});
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

void JobRunnerFaultsTest::cleanup() {
    qunsetenv("FAKE_FFMPEG_MODE");
    qunsetenv("FAKE_FFMPEG_EXIT");
    qunsetenv("FAKE_FFMPEG_LINES");
    qunsetenv("FAKE_FFMPEG_ARGS");
    QTRY_COMPARE(runningFakeFfmpegs(), 0);
}

void JobRunnerFaultsTest::failsBrokenInputsAndGoesOn() {
    QTemporaryDir folder;
    writeFile(folder.filePath("corrupt.mp4"), QByteArray(4096, '\x5a'));
    writeFile(folder.filePath("empty.mp4"), {});
    QVERIFY(TestMedia::copyClip(folder.filePath("good.mp4")));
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
    QCOMPARE(record.summary.doneJobs(), 3);
}

void JobRunnerFaultsTest::stopsRunWhenFfmpegIsMissing() {
    QTemporaryDir folder;
    const QByteArray path = qgetenv("PATH");
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    qputenv("PATH", QFile::encodeName(folder.path()));
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4"), folder.filePath("b.mp4")});

    const RunRecord record = runToEnd(jobs);

    QVERIFY(record.finished);
    QCOMPARE(record.results.size(), 1);
    QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
    QVERIFY(record.summary.fatalError.contains("ffmpeg could not be started"));
    QVERIFY(record.summary.endMessage().contains("apt-get install ffmpeg"));
    QVERIFY(record.log.contains("FAILED: ffmpeg could not be started"));
}

void JobRunnerFaultsTest::failsOnlyJobsWhoseFolderCannotBeCreated() {
    QTemporaryDir folder;
    QVERIFY(TestMedia::copyClip(folder.filePath("a.mp4")));
    writeFile(folder.filePath("AVI_HQ"), "not a folder");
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

void JobRunnerFaultsTest::failsJobWhoseFolderIsReadOnly() {
    if (geteuid() == 0) {
        QSKIP("root writes into read-only folders");
    }
    QTemporaryDir folder;
    QVERIFY(TestMedia::copyClip(folder.filePath("a.mp4")));
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    const RunRecord record = runToEnd(plainJobs({folder.filePath("a.mp4")}));

    QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
    QVERIFY(record.log.contains("Permission denied"));
}

void JobRunnerFaultsTest::reportsCrashAndNonZeroExit_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("crash") << QByteArray("crash") << "ffmpeg crashed (signal 6)";
    QTest::newRow("exit code") << QByteArray("lines") << "ffmpeg exited with code 3";
}

void JobRunnerFaultsTest::reportsCrashAndNonZeroExit() {
    QFETCH(QByteArray, mode);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    qputenv("FAKE_FFMPEG_EXIT", "3");
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4"), folder.filePath("b.mp4")});

    const RunRecord record = runToEnd(jobs, fakeSettings(mode));

    QCOMPARE(record.results.size(), 2);
    QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
    QCOMPARE(record.results.first().reason, reason);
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
    // -y only lets ffmpeg into the temporary file the runner reserved for it.
    QCOMPARE(received.takeFirst(), QString("-y"));
    QCOMPARE(received, jobs.first().arguments.mid(0, jobs.first().arguments.size() - 1));
    QCOMPARE(QFileInfo(written).path(), QFileInfo(jobs.first().output).path());
    QCOMPARE(QFileInfo(written).suffix(), QString("AVI"));
    QCOMPARE(record.results.first().outcome, JobOutcome::Succeeded);
    QVERIFY(QFileInfo::exists(jobs.first().output));
    // The log shows the command with the final name, not the temporary one.
    QVERIFY(record.log.contains("\nffmpeg " + jobs.first().argumentLine + "\n"));
}

void JobRunnerFaultsTest::drainsFloodOfOutputInOrder() {
    QTemporaryDir folder;
    constexpr int Lines = 50000;
    qputenv("FAKE_FFMPEG_LINES", QByteArray::number(Lines));

    const RunRecord record = runToEnd(plainJobs({folder.filePath("a.mp4")}), fakeSettings("flood"));

    QCOMPARE(record.results.first().outcome, JobOutcome::Succeeded);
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
    settings.stopGracePeriod = std::chrono::milliseconds(300);
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4"), folder.filePath("b.mp4")});
    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(jobs, settings));
    QTRY_VERIFY(recorder.log.contains("working"));
    QCOMPARE(TestMedia::partialFiles(folder.path()).size(), 1);

    runner.stop();

    QVERIFY(recorder.waitForRun(10000));
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Stopped);
    QVERIFY(recorder.summaries.first().stopped);
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
    QVERIFY(!QFileInfo::exists(jobs.at(0).output));
    QVERIFY(!QFileInfo::exists(jobs.at(1).output));
    QCOMPARE(runningFakeFfmpegs(), 0);
    QVERIFY(!runner.isRunning());
}

void JobRunnerFaultsTest::stopKeepsFileItWouldReplace() {
    QTemporaryDir folder;
    RunSettings settings = fakeSettings("hang");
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
    QCOMPARE(output.readAll(), QByteArray("precious"));
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

// The probe's own timeout is far longer than the wait here: only the stop can end it in time.
void JobRunnerFaultsTest::stopCutsShortHungFfprobe() {
    QTemporaryDir folder;
    RunSettings settings = fakeSettings("hang");
    settings.ffprobeProgram = FakeFfmpeg;
    settings.probeTimeout = std::chrono::minutes(10);
    JobRunner runner;
    RunRecorder recorder(runner);
    runner.ExecuteJobsList(plainJobs({folder.filePath("a.mp4"), folder.filePath("b.mp4")}),
                           settings);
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
    settings.ffmpegProgram = "ffmpeg";
    settings.ffprobeProgram = FakeFfmpeg;
    settings.probeTimeout = std::chrono::milliseconds(300);
    const QList<Job> jobs = plainJobs({folder.filePath("a.mp4")});

    const RunRecord record = runToEnd(jobs, settings);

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
    QVERIFY(!runner.ExecuteJobsList(plainJobs({folder.filePath("b.mp4")}), settings));
    runner.stop();
    QVERIFY(recorder.waitForRun(10000));
    QVERIFY(runner.ExecuteJobsList({}, settings));
    QTRY_COMPARE(recorder.summaries.size(), 2);
    QCOMPARE(recorder.summaries.last().endMessage(), QString("Conversions are done!"));
}

QTEST_GUILESS_MAIN(JobRunnerFaultsTest)
#include "JobRunnerFaultsTest.moc"
