// The runner with more than one job under way: a job's output is checked while the next
// conversion runs, several conversions run at once, and still each job's log block is whole and
// in table order, Stop ends every ffmpeg, and no two jobs write one output.
#include "FakeFfmpegOnPath.h"
#include "JobTable.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Reelprep;

class ConcurrentRunTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void keepsEachLogBlockWholeAndInOrder_data();
    void keepsEachLogBlockWholeAndInOrder();
    void runsAtMostConversionsAtOnceAndStopsThemAll();
    void neverWritesOneOutputTwiceAtOnce_data();
    void neverWritesOneOutputTwiceAtOnce();
    void letsNoTwoJobsAtOnceCountOnOneFreeSpace_data();
    void letsNoTwoJobsAtOnceCountOnOneFreeSpace();
};

namespace {

JobOptions allKinds() {
    JobOptions options;
    options.generateCopy = true;
    options.generateHQ = true;
    options.generateLQ = true;
    return options;
}

// The partial file ffmpeg writes for a job, by its name only.
QString partialName(const Job& job) {
    const QFileInfo output(job.output);
    return output.completeBaseName() + ".reelprep-partial." + output.suffix();
}

qsizetype position(const QStringList& events, const QString& event) {
    return events.indexOf(event);
}

} // namespace

void ConcurrentRunTest::cleanup() {
    qunsetenv("FAKE_FFMPEG_MODE");
    QTRY_COMPARE(runningFakeFfmpegs(), 0);
}

void ConcurrentRunTest::keepsEachLogBlockWholeAndInOrder_data() {
    QTest::addColumn<int>("conversionsAtOnce");
    QTest::newRow("one at a time, checks beside the next conversion") << 1;
    QTest::newRow("three at once") << 3;
}

void ConcurrentRunTest::keepsEachLogBlockWholeAndInOrder() {
    QFETCH(int, conversionsAtOnce);
    QTemporaryDir folder;
    QStringList inputs;
    for (const QString name : {"a.mp4", "b.mp4"}) {
        inputs << folder.filePath(name);
        QVERIFY(TestMedia::copyClip(inputs.last()));
    }
    const QList<Job> jobs = CreateArgsList(inputs, allKinds());
    RunSettings settings;
    settings.conversionsAtOnce = conversionsAtOnce;

    const RunRecord record = runToEnd(jobs, settings);

    QVERIFY(record.finished);
    QCOMPARE(record.summary.succeeded, jobs.size());
    // The next job starts before the previous one's output has been checked.
    QVERIFY(position(record.events, "started 1") < position(record.events, "finished 0"));
    const QString separator = "\n" + QString(47, '-');
    const QStringList blocks = record.log.split(separator);
    QCOMPARE(blocks.size(), jobs.size() + 1);
    for (int i = 0; i < jobs.size(); ++i) {
        QVERIFY2(blocks.at(i).startsWith("\nffmpeg " + shownCommand(jobs.at(i)) + "\n"),
                 qPrintable(blocks.at(i)));
        for (int other = 0; other < jobs.size(); ++other) {
            QCOMPARE(blocks.at(i).contains(partialName(jobs.at(other))), other == i);
        }
        QVERIFY(!TestMedia::videoStream(jobs.at(i).output).isEmpty());
    }
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

void ConcurrentRunTest::runsAtMostConversionsAtOnceAndStopsThemAll() {
    QTemporaryDir folder;
    qputenv("FAKE_FFMPEG_MODE", "hang");
    RunSettings settings;
    settings.ffmpegProgram = QStringLiteral(FAKE_FFMPEG_PATH);
    settings.ffprobeProgram.clear(); // the fake writes no media to check
    settings.conversionsAtOnce = 2;
    const QList<Job> jobs = CreateArgsList(
        {folder.filePath("a.mp4"), folder.filePath("b.mp4"), folder.filePath("c.mp4")}, {});
    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(jobs, settings));
    QTRY_COMPARE(recorder.events, (QStringList{"started 0", "started 1"}));
    QTRY_COMPARE(TestMedia::partialFiles(folder.path()).size(), 2);
    QCOMPARE(runningFakeFfmpegs(), 2);

    runner.stop();

    QVERIFY(recorder.waitForRun(10000));
    QCOMPARE(recorder.results.size(), 2);
    for (const JobResult& result : recorder.results) {
        QCOMPARE(result.outcome, JobOutcome::Stopped);
    }
    QCOMPARE(runningFakeFfmpegs(), 0);
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
    QVERIFY(!recorder.events.contains("started 2"));
}

void ConcurrentRunTest::neverWritesOneOutputTwiceAtOnce_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<JobOutcome>("secondOutcome");
    QTest::newRow("the second is skipped") << false << JobOutcome::Skipped;
    QTest::newRow("the second replaces the first") << true << JobOutcome::Succeeded;
}

// A folder added twice lists its files twice: two jobs with one output.
void ConcurrentRunTest::neverWritesOneOutputTwiceAtOnce() {
    QFETCH(bool, overwrite);
    QFETCH(JobOutcome, secondOutcome);
    QTemporaryDir folder;
    const QString input = folder.filePath("a.mp4");
    QVERIFY(TestMedia::copyClip(input));
    const QList<Job> jobs = CreateArgsList({input, input}, {});
    QCOMPARE(jobs.at(0).output, jobs.at(1).output);
    RunSettings settings;
    settings.conversionsAtOnce = 2;
    settings.overwriteExisting = overwrite;

    const RunRecord record = runToEnd(jobs, settings);

    QCOMPARE(record.results.at(0).outcome, JobOutcome::Succeeded);
    QCOMPARE(record.results.at(1).outcome, secondOutcome);
    QVERIFY(position(record.events, "finished 0") < position(record.events, "started 1"));
    QVERIFY(!TestMedia::videoStream(jobs.at(0).output).isEmpty());
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

void ConcurrentRunTest::letsNoTwoJobsAtOnceCountOnOneFreeSpace_data() {
    QTest::addColumn<int>("conversionsAtOnce");
    QTest::addColumn<int>("refused");
    QTest::newRow("one after the other, the first one's space given back") << 1 << 0;
    QTest::newRow("two at once, one does not fit beside the other") << 2 << 1;
}

// The free space a stand-in file system reports stays the same: only what the runner holds for
// the jobs under way tells the second job that it would not fit beside the first.
void ConcurrentRunTest::letsNoTwoJobsAtOnceCountOnOneFreeSpace() {
    QFETCH(int, conversionsAtOnce);
    QFETCH(int, refused);
    QTemporaryDir folder;
    QStringList inputs = {folder.filePath("a.mp4"), folder.filePath("b.mp4")};
    for (const QString& input : inputs) {
        QVERIFY(TestMedia::copyClip(input));
    }
    JobOptions options;
    options.generateCopy = false;
    options.generateHQ = true;
    const QList<Job> jobs = CreateArgsList(inputs, options);
    RunSettings settings;
    settings.conversionsAtOnce = conversionsAtOnce;
    // Room for one HQ output of a 1 s clip (about 1 MB, with 10 % and 64 MiB to spare).
    settings.freeBytes = [](const QString&) -> qint64 {
        return 67'500'000 + 1'000'000;
    };

    const RunRecord record = runToEnd(jobs, settings);

    QCOMPARE(record.summary.failed, refused);
    QCOMPARE(record.summary.succeeded, jobs.size() - refused);
    for (const JobResult& result : record.results) {
        if (result.outcome == JobOutcome::Failed) {
            QVERIFY2(result.reason.contains("the conversions under way still need about"),
                     qPrintable(result.reason));
        }
    }
}

QTEST_GUILESS_MAIN(ConcurrentRunTest)
#include "ConcurrentRunTest.moc"
