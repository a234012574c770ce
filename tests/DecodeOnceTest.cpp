// Decode once through the real engine and the real ffmpeg: one ffmpeg writes all of a file's
// outputs, each output as it would be written apart, and each job still settles on its own.
#include "FakeFfmpegOnPath.h"
#include "JobTable.h"
#include "OutputKinds.h"
#include "RunDefaults.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace Reelprep;

class DecodeOnceTest : public QObject {
    Q_OBJECT

private slots:
    void writesWhatSeparateRunsWrite();
    void leavesOutAnOutputThatExists();
    void stopLeavesNoPartialFile();
    void reconvertsApartWhatAFullDiskCutShort();
    void keepsNothingOfAFailedRunUnchecked_data();
    void keepsNothingOfAFailedRunUnchecked();
    void failsEveryOutputOfAStalledRunAtOnce();
};

namespace {

JobOptions allThree() {
    JobOptions options = outputKinds(true, true, true);
    options.subDirectoryHQ = true;
    return options;
}

RunSettings decodingOnce(bool once) {
    RunSettings settings;
    settings.probeHelperProgram = RunDefaults::probeHelper();
    settings.decodeOnce = once;
    return settings;
}

// Every decoded frame's checksum: equal for two files with the same pictures.
QByteArray frameChecksums(const QString& path) {
    QByteArray output;
    TestMedia::runProgram("ffmpeg", {"-v", "error", "-i", path, "-f", "framemd5", "-"}, &output);
    return output;
}

QList<JobOutcome> outcomes(const RunRecord& run) {
    QList<JobOutcome> result;
    for (const JobResult& job : run.results) {
        result << job.outcome;
    }
    return result;
}

const QList<JobOutcome> AllSucceeded(3, JobOutcome::Succeeded);

} // namespace

void DecodeOnceTest::writesWhatSeparateRunsWrite() {
    QTemporaryDir apart;
    QTemporaryDir once;
    TestMedia::ClipSpec clip;
    clip.seconds = 2.0;
    clip.bFrames = 2;
    for (const QTemporaryDir* folder : {&apart, &once}) {
        QVERIFY(TestMedia::copyClip(folder->filePath("clip.mp4"), clip));
    }

    const RunRecord separate =
        runToEnd(CreateArgsList({apart.filePath("clip.mp4")}, allThree()), decodingOnce(false));
    const QList<Job> jobs = CreateArgsList({once.filePath("clip.mp4")}, allThree());
    const RunRecord shared = runToEnd(jobs, decodingOnce(true));

    QVERIFY(separate.finished && shared.finished);
    QCOMPARE(outcomes(separate), AllSucceeded);
    QCOMPARE(outcomes(shared), AllSucceeded);
    QCOMPARE(shared.summary.doneJobs(), 3);
    QCOMPARE(shared.log.count("Note: one ffmpeg reads"), 1);
    QCOMPARE(shared.log.count("Note: written by the one ffmpeg"), 2);
    // Every row moves with the one ffmpeg.
    for (int index = 0; index < 3; ++index) {
        QVERIFY2(!shared.events.filter(QStringLiteral("progress %1 ").arg(index)).isEmpty(),
                 qPrintable(shared.events.join('\n')));
    }
    QCOMPARE(TestMedia::contents(once.filePath("clip.avi")),
             TestMedia::contents(apart.filePath("clip.avi")));
    for (const char* output : {"AVI_HQ/clip_hq.avi", "clip_lq.mpg"}) {
        QCOMPARE(frameChecksums(once.filePath(output)), frameChecksums(apart.filePath(output)));
    }
    QVERIFY(TestMedia::partialFiles(once.path()).isEmpty());
}

void DecodeOnceTest::leavesOutAnOutputThatExists() {
    QTemporaryDir folder;
    QVERIFY(TestMedia::copyClip(folder.filePath("clip.mp4")));
    QVERIFY(TestMedia::writeFile(folder.filePath("clip.avi"), "kept"));

    const RunRecord run =
        runToEnd(CreateArgsList({folder.filePath("clip.mp4")}, allThree()), decodingOnce(true));

    QCOMPARE(outcomes(run), (QList<JobOutcome>{JobOutcome::Skipped, JobOutcome::Succeeded,
                                               JobOutcome::Succeeded}));
    QCOMPARE(TestMedia::contents(folder.filePath("clip.avi")), QByteArray("kept"));
    QVERIFY(run.log.contains("Note: one ffmpeg reads"));
    QVERIFY(run.log.contains("for its 2 outputs"));
}

void DecodeOnceTest::stopLeavesNoPartialFile() {
    QTemporaryDir folder;
    TestMedia::ClipSpec clip;
    clip.seconds = 8.0;
    clip.width = 1280;
    clip.height = 720;
    QVERIFY(TestMedia::copyClip(folder.filePath("clip.mp4"), clip));
    JobOptions options = allThree();
    options.formatHQ = QStringLiteral("prores"); // slow enough to be stopped on the way

    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(CreateArgsList({folder.filePath("clip.mp4")}, options),
                                   decodingOnce(true)));
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.events.filter("progress 1 ").isEmpty(), 60000);
    runner.stop();
    QVERIFY(recorder.waitForRun());

    QCOMPARE(recorder.results.size(), 3);
    for (const JobResult& result : recorder.results) {
        QCOMPARE(result.outcome, JobOutcome::Stopped);
    }
    QVERIFY(recorder.summaries.last().stopped);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"clip.mp4"});
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

// ffmpeg stops every output when one cannot be written and exits with an error: the others are
// kept only if shown whole, else converted again on their own; the one that failed fails.
void DecodeOnceTest::reconvertsApartWhatAFullDiskCutShort() {
    if (geteuid() != 0) {
        QSKIP("mounting a small tmpfs for the HQ sub-folder needs root");
    }
    QTemporaryDir folder;
    TestMedia::ClipSpec clip;
    clip.seconds = 4.0;
    QVERIFY(TestMedia::copyClip(folder.filePath("clip.mp4"), clip));
    const QString full = folder.filePath("AVI_HQ");
    QVERIFY(QDir().mkpath(full));
    if (TestMedia::runProgram("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", full}) != 0) {
        QSKIP("tmpfs could not be mounted here");
    }
    const auto unmount = qScopeGuard([&] { TestMedia::runProgram("umount", {full}); });
    RunSettings settings = decodingOnce(true);
    // Past the disk guard, so that ffmpeg itself meets the full disk.
    settings.freeBytes = [](const QString&) {
        return qint64(-1);
    };

    const RunRecord run =
        runToEnd(CreateArgsList({folder.filePath("clip.mp4")}, allThree()), settings);

    QCOMPARE(outcomes(run),
             (QList<JobOutcome>{JobOutcome::Succeeded, JobOutcome::Failed, JobOutcome::Succeeded}));
    QVERIFY2(run.results.at(1).reason.contains("No space left"),
             qPrintable(run.results.at(1).reason));
    QVERIFY(run.log.contains("Note: the shared ffmpeg failed"));
    QCOMPARE(run.summary.doneJobs(), 3);
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
    for (const char* output : {"clip.avi", "clip_lq.mpg"}) {
        QVERIFY(!TestMedia::videoStream(folder.filePath(output)).isEmpty());
    }
}

// A failed ffmpeg leaves a few bytes in each partial file, and nothing can probe them: with or
// without decode once, no such file is kept as a conversion.
void DecodeOnceTest::keepsNothingOfAFailedRunUnchecked_data() {
    QTest::addColumn<bool>("once");
    QTest::newRow("decode once") << true;
    QTest::newRow("apart") << false;
}

void DecodeOnceTest::keepsNothingOfAFailedRunUnchecked() {
    QFETCH(bool, once);
    QTemporaryDir folder;
    QVERIFY(TestMedia::writeFile(folder.filePath("clip.mp4"), "not looked at"));
    const FakeFfmpegOnPath fake("each-output");
    qputenv("FAKE_FFMPEG_EXIT", "1");
    const auto restore = qScopeGuard([] { qunsetenv("FAKE_FFMPEG_EXIT"); });
    RunSettings settings = decodingOnce(once);
    settings.ffprobeProgram.clear();

    const RunRecord run =
        runToEnd(CreateArgsList({folder.filePath("clip.mp4")}, allThree()), settings);

    QCOMPARE(outcomes(run), QList<JobOutcome>(3, JobOutcome::Failed));
    QCOMPARE(run.log.contains("it is converted again on its own"), once);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"clip.mp4"});
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

// A shared ffmpeg that stalls fails all its outputs, naming the stall; none is converted again
// on its own, which would only stall again.
void DecodeOnceTest::failsEveryOutputOfAStalledRunAtOnce() {
    QTemporaryDir folder;
    QVERIFY(TestMedia::writeFile(folder.filePath("clip.mp4"), "not looked at"));
    const FakeFfmpegOnPath fake("progress");
    RunSettings settings = decodingOnce(true);
    settings.ffprobeProgram.clear();
    settings.stallTimeout = std::chrono::milliseconds(1000);
    settings.stopGracePeriod = std::chrono::milliseconds(300);

    const RunRecord run =
        runToEnd(CreateArgsList({folder.filePath("clip.mp4")}, allThree()), settings);

    QCOMPARE(outcomes(run), QList<JobOutcome>(3, JobOutcome::Failed));
    for (const JobResult& result : run.results) {
        QVERIFY2(result.reason.startsWith("ffmpeg made no progress for 1 s"),
                 qPrintable(result.reason));
    }
    QVERIFY(!run.log.contains("converted again on its own"));
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

QTEST_GUILESS_MAIN(DecodeOnceTest)
#include "DecodeOnceTest.moc"
