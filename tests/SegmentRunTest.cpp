// A clip converted in segments through the real engine and the real ffmpeg against the same
// clip in one pass: for every format that codes each frame on its own, from a constant-rate, a
// variable-rate and an interlaced 29.97 clip with a timecode, the picture frame for frame, the
// frames' times, the sound and the tags are the single pass's. And what a conversion in
// segments leaves when it is stopped, when a segment fails, when its join dies and when
// Reelprep is killed: no part, in memory (where the parts go while it holds them, piped to the
// join as they are checked) or beside the output.
#include "JobTable.h"
#include "OutputFormat.h"
#include "OutputKinds.h"
#include "RunRecorder.h"
#include "TestMedia.h"
#include "engine/JobRunner.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <chrono>
#include <csignal>

using namespace Reelprep;

Q_DECLARE_METATYPE(TestMedia::ClipSpec)

class SegmentRunTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void writesTheSinglePassFile_data();
    void writesTheSinglePassFile();
    void failedSegmentFailsTheJobAndLeavesNoPart();
    void stopLeavesNoPart();
    void stalledSegmentFailsTheJobAndLeavesNoPart();
    void deadJoinFailsTheJobAndLeavesNoPart();
    void killedRunLeavesPartsToTheNextRun();

private:
    // The tests' own tmpfs folder for parts in memory ($XDG_RUNTIME_DIR), which every run
    // started here, in this process or a reelprep-cli, takes.
    QTemporaryDir m_memory{QStringLiteral("/dev/shm/reelprep-segment-test-XXXXXX")};
};

namespace {

TestMedia::ClipSpec constantRate() {
    TestMedia::ClipSpec clip;
    clip.width = 256;
    clip.height = 144;
    clip.seconds = 1.6;
    clip.bFrames = 2;
    clip.keyframeEvery = 12;
    return clip;
}

TestMedia::ClipSpec variableRate() {
    TestMedia::ClipSpec clip = constantRate();
    clip.droppedFrames = true;
    return clip;
}

TestMedia::ClipSpec interlacedNtsc() {
    TestMedia::ClipSpec clip = constantRate();
    clip.exactRate = QStringLiteral("30000/1001");
    clip.interlaced = true;
    clip.timecode = QStringLiteral("10:00:00;00");
    clip.creationTime = QStringLiteral("2024-05-01T10:20:30.000000Z");
    return clip;
}

// Long enough to be stopped or killed while its segments run.
TestMedia::ClipSpec stillRunning() {
    TestMedia::ClipSpec clip = constantRate();
    clip.width = 1280;
    clip.height = 720;
    clip.seconds = 8.0;
    return clip;
}

// The picture as ffmpeg decodes it, frame by frame with each frame's time, and the sound.
QStringList decoded(const QString& path) {
    QByteArray video;
    TestMedia::runProgram(
        "ffmpeg", {"-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"}, &video);
    QStringList frames;
    for (const QByteArray& line : video.split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (!line.startsWith('#') && fields.size() == 6) {
            frames << QString::fromLatin1(fields.at(2).trimmed() + ' ' + fields.at(5).trimmed());
        }
    }
    QByteArray audio;
    TestMedia::runProgram("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a?", "-f", "md5", "-"},
                          &audio);
    return frames << QString::fromLatin1(audio.trimmed());
}

// What ffprobe says of the streams and the container, but for the muxer's own version tags.
QString described(const QString& path) {
    static const QString Entries = QStringLiteral(
        "stream=index,codec_name,codec_tag_string,width,height,pix_fmt,field_order,"
        "color_primaries,color_transfer,color_space,r_frame_rate,sample_rate,channels:"
        "stream_tags=timecode:format=duration:format_tags=creation_time,date,timecode");
    QByteArray json;
    TestMedia::runProgram("ffprobe", {"-v", "error", "-show_entries", Entries, "-of", "json", path},
                          &json);
    return QString::fromUtf8(json);
}

// What lies in the folder for parts in memory: the private folders and all in them.
QStringList inMemory(const QString& root) {
    QStringList found;
    QDirIterator entries(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        found << entries.next();
    }
    return found;
}

// The segments' parts written so far, in memory or beside the output.
QStringList partsWritten(const QString& folder, const QString& memoryRoot) {
    const QStringList parts =
        inMemory(memoryRoot).filter(QRegularExpression("segment-[0-9]+-of-[0-9]+\\.[a-z]+$"));
    QStringList beside = TestMedia::partialFiles(folder).filter("segment-");
    return parts + beside;
}

// How many segments' ffmpeg write into the folder for parts in memory now.
int segmentsRunning(const QString& memoryRoot) {
    QByteArray count;
    TestMedia::runProgram("pgrep", {"-c", "-f", "ffmpeg .*" + memoryRoot + ".*segment-"}, &count);
    return count.trimmed().toInt();
}

QList<Job> jobsFor(const QString& clip, const QString& format) {
    return CreateArgsList({clip}, onlyFormat(format));
}

RunSettings inSegments(int segments) {
    RunSettings settings;
    settings.segments = segments;
    return settings;
}

} // namespace

void SegmentRunTest::initTestCase() {
    QVERIFY(m_memory.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_memory.path()));
}

// However a conversion in segments ends, nothing of it stays in memory.
void SegmentRunTest::cleanup() {
    QCOMPARE(inMemory(m_memory.path()), QStringList{});
}

void SegmentRunTest::writesTheSinglePassFile_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<TestMedia::ClipSpec>("clip");

    for (const OutputFormat& format : outputFormats()) {
        if (!format.intraFrame) {
            continue;
        }
        const QByteArray id = format.id.toUtf8();
        QTest::newRow(id + " constant rate") << format.id << constantRate();
        QTest::newRow(id + " variable rate") << format.id << variableRate();
        QTest::newRow(id + " interlaced 29.97") << format.id << interlacedNtsc();
    }
}

void SegmentRunTest::writesTheSinglePassFile() {
    QFETCH(QString, format);
    QFETCH(TestMedia::ClipSpec, clip);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath("single") && QDir(folder.path()).mkpath("cut"));
    const QString single = folder.filePath("single/clip.mp4");
    const QString cut = folder.filePath("cut/clip.mp4");
    QVERIFY(TestMedia::copyClip(single, clip));
    QVERIFY(TestMedia::copyClip(cut, clip));

    const RunRecord whole = runToEnd(jobsFor(single, format), inSegments(1));
    RunSettings segmented = inSegments(3);
    // The thorough check decodes the joined file once more: once per format is enough to show it
    // takes the joined file as any other.
    segmented.verifyFrames = !clip.droppedFrames && !clip.interlaced;
    const RunRecord parts = runToEnd(jobsFor(cut, format), segmented);

    QVERIFY(whole.finished && parts.finished);
    QCOMPARE(whole.results.size(), 1);
    QCOMPARE(parts.results.size(), 1);
    QCOMPARE(whole.results.first().outcome, JobOutcome::Succeeded);
    QVERIFY2(parts.results.first().outcome == JobOutcome::Succeeded, qPrintable(parts.log));
    QVERIFY2(parts.log.contains("Written in 3 segments") && parts.log.contains("in memory"),
             qPrintable(parts.log));
    const QString wholeOutput = jobsFor(single, format).first().output;
    const QString cutOutput = jobsFor(cut, format).first().output;
    const QStringList wholeFrames = decoded(wholeOutput);
    QVERIFY(wholeFrames.size() > 30);
    QCOMPARE(decoded(cutOutput), wholeFrames);
    QCOMPARE(described(cutOutput), described(wholeOutput));
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
}

// The index says four seconds, but the second half is gone: the last segments find no
// frames where the plan has them, and their parts are never joined.
void SegmentRunTest::failedSegmentFailsTheJobAndLeavesNoPart() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    TestMedia::ClipSpec cutShort = constantRate();
    cutShort.seconds = 4.0;
    cutShort.indexFirst = true;
    QVERIFY(TestMedia::copyClip(clip, cutShort));
    QVERIFY(TestMedia::cutOffHalf(clip));

    const RunRecord record = runToEnd(jobsFor(clip, "ffv1"), inSegments(4));
    QVERIFY(record.finished);
    QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
    QVERIFY2(record.results.first().reason.contains("segment"),
             qPrintable(record.results.first().reason));
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
    QVERIFY(!QFileInfo::exists(jobsFor(clip, "ffv1").first().output));
}

void SegmentRunTest::stopLeavesNoPart() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(clip, stillRunning()));

    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(jobsFor(clip, "ffv1"), inSegments(4)));
    // Memory holds a small clip's parts: they are written there, none beside the output, and
    // the join that takes them as they come takes none of the segments' places.
    const int atOnce = std::min(4, QThread::idealThreadCount());
    QTRY_VERIFY_WITH_TIMEOUT(segmentsRunning(m_memory.path()) >= atOnce, 30000);
    QCOMPARE(TestMedia::partialFiles(folder.path()).filter("segment-"), QStringList{});
    runner.stop();
    QVERIFY(recorder.waitForRun());
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Stopped);
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
}

// One segment's ffmpeg stops making progress (SIGSTOP, as on a share that stopped answering):
// the stall watchdog ends it, every other segment's ffmpeg ends too, and the job fails as one.
void SegmentRunTest::stalledSegmentFailsTheJobAndLeavesNoPart() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(clip, stillRunning()));
    RunSettings settings = inSegments(4);
    settings.stallTimeout = std::chrono::milliseconds(1500);
    settings.stopGracePeriod = std::chrono::milliseconds(300);

    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(jobsFor(clip, "ffv1"), settings));
    QTRY_VERIFY_WITH_TIMEOUT(partsWritten(folder.path(), m_memory.path()).size() > 1, 30000);
    QByteArray pids;
    QCOMPARE(TestMedia::runProgram(
                 "pgrep", {"-f", "ffmpeg .*" + m_memory.path() + ".*segment-1-of-4"}, &pids),
             0);
    const pid_t stopped = pid_t(pids.split('\n').constFirst().toInt());
    QCOMPARE(::kill(stopped, SIGSTOP), 0);

    QVERIFY(recorder.waitForRun());
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Failed);
    QVERIFY2(recorder.results.first().reason.contains("segment 1 of 4: ffmpeg made no progress"),
             qPrintable(recorder.results.first().reason));
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
    QByteArray left;
    QCOMPARE(TestMedia::runProgram("pgrep", {"-f", "ffmpeg .*" + folder.path()}, &left), 1);
}

// A join that dies while its segments are written: every segment's ffmpeg ends, the job fails
// as one, and nothing waits for ever on a pipe that no one reads.
void SegmentRunTest::deadJoinFailsTheJobAndLeavesNoPart() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(clip, stillRunning()));

    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(jobsFor(clip, "ffv1"), inSegments(4)));
    QTRY_VERIFY_WITH_TIMEOUT(!partsWritten(folder.path(), m_memory.path()).isEmpty(), 30000);
    QByteArray pids;
    QCOMPARE(TestMedia::runProgram("pgrep", {"-f", "ffmpeg .*-f concat.*" + folder.path()}, &pids),
             0);
    QCOMPARE(::kill(pid_t(pids.split('\n').constFirst().toInt()), SIGKILL), 0);

    QVERIFY(recorder.waitForRun());
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Failed);
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
    QByteArray left;
    QCOMPARE(TestMedia::runProgram("pgrep", {"-f", "ffmpeg .*" + folder.path()}, &left), 1);
}

// A Reelprep killed in the middle of its segments takes their ffmpeg with it; their parts stay
// until the next run, which removes them before it writes, however it writes: those in memory
// by the lock their folder's holder no longer has.
void SegmentRunTest::killedRunLeavesPartsToTheNextRun() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(clip, stillRunning()));
    const QStringList arguments{"--hq=ffv1", "--segments", "4", clip};

    QProcess cli;
    cli.start(QStringLiteral(REELPREP_CLI_PATH), arguments);
    QVERIFY(cli.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (partsWritten(folder.path(), m_memory.path()).size() < 2 && waited.elapsed() < 30000) {
        QTest::qWait(20);
    }
    QVERIFY(partsWritten(folder.path(), m_memory.path()).size() >= 2);
    ::kill(pid_t(cli.processId()), SIGKILL);
    QVERIFY(cli.waitForFinished());
    QVERIFY(!inMemory(m_memory.path()).isEmpty());

    // In one pass: no segment of its own writes over the dead run's parts.
    QProcess again;
    again.start(QStringLiteral(REELPREP_CLI_PATH), {"--hq=ffv1", "--segments", "off", clip});
    QVERIFY(again.waitForFinished(60000));
    QCOMPARE(again.exitCode(), 0);
    QVERIFY(QFileInfo::exists(folder.filePath("clip_hq.mkv")));
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
}

QTEST_GUILESS_MAIN(SegmentRunTest)
#include "SegmentRunTest.moc"
