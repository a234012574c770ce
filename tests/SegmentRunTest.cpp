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
#include <algorithm>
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
    void progressGoesByFramesWritten();
    void stopLeavesNoPart();
    void endedSegmentFailsTheJobAndLeavesNoPart_data();
    void endedSegmentFailsTheJobAndLeavesNoPart();
    void crashedSegmentNamesItsPlaceInTheInput();
    void deadJoinFailsTheJobAndLeavesNoPart();
    void killedRunLeavesPartsToTheNextRun();
    void decodeOnceCutsOnlyTheIntraFrameOutputs_data();
    void decodeOnceCutsOnlyTheIntraFrameOutputs();
    void failedSharedSegmentFailsEveryCutOutput();
    void stopEndsEveryOutputOfTheSharedSegments();
    void clipWithoutKeyframesToCutAtIsDecodedOnceWhole();
    void stalledSharedSegmentFailsEveryCutOutput();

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

// Long enough to be stopped or killed while its segments run; cut on its keyframes into four
// of 50 frames.
TestMedia::ClipSpec stillRunning() {
    TestMedia::ClipSpec clip = constantRate();
    clip.width = 1280;
    clip.height = 720;
    clip.seconds = 8.0;
    clip.keyframeEvery = 25;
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

// The whole percents a run reported for its first job, in order.
QList<int> percents(const QStringList& events) {
    QList<int> shown;
    for (const QString& event : events) {
        if (event.startsWith(QLatin1String("progress 0 "))) {
            shown << event.section(QLatin1Char(' '), 2).toInt();
        }
    }
    return shown;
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

// The index says four seconds, but the second half is gone.
bool writeCutShort(const QString& clip) {
    TestMedia::ClipSpec cutShort = constantRate();
    cutShort.seconds = 4.0;
    cutShort.indexFirst = true;
    return TestMedia::copyClip(clip, cutShort) && TestMedia::cutOffHalf(clip);
}

// A file's HQ in FFV1 and its ProRes Proxy: two outputs that code every frame on their own.
QList<Job> intraPairFor(const QString& clip) {
    JobOptions options = outputKinds(false, true, true);
    options.formatHQ = QStringLiteral("ffv1");
    options.formatLQ = QStringLiteral("prores-proxy");
    return CreateArgsList({clip}, options);
}

// A file's copy, its HQ and its proxy in `hq` and `lq`, and a proxy that is not intra-frame:
// one input, whose jobs decode once takes up together.
QList<Job> groupFor(const QString& clip, const QString& hq, const QString& lq) {
    JobOptions options = outputKinds(true, true, true);
    options.formatHQ = hq;
    options.formatLQ = lq;
    JobOptions wholeProxy = outputKinds(false, false, true);
    wholeProxy.formatLQ = QStringLiteral("mpeg1");
    return CreateArgsList({clip}, options) + CreateArgsList({clip}, wholeProxy);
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
    QVERIFY(writeCutShort(clip));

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

// Each running segment's ffmpeg counts its frames as it writes them: the job's progress goes by
// the frames of all of them, not a step as each segment ends, and never back.
void SegmentRunTest::progressGoesByFramesWritten() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    TestMedia::ClipSpec source = stillRunning();
    source.seconds = 12.0;
    // The join's ffmpeg ends its progress a frame short of the input's length where it writes
    // no sound that runs to the end.
    source.withAudio = false;
    QVERIFY(TestMedia::copyClip(clip, source));

    const RunRecord record = runToEnd(jobsFor(clip, "ffv1"), inSegments(4));
    QVERIFY(record.finished);
    QVERIFY2(record.results.first().outcome == JobOutcome::Succeeded, qPrintable(record.log));
    QVERIFY2(record.log.contains("Written in 4 segments"), qPrintable(record.log));
    const QList<int> shown = percents(record.events);
    QString seen = QStringLiteral("percents:");
    for (const int percent : shown) {
        seen += QLatin1Char(' ') + QString::number(percent);
    }
    QVERIFY2(std::is_sorted(shown.begin(), shown.end()) &&
                 std::adjacent_find(shown.begin(), shown.end()) == shown.end(),
             qPrintable(seen));
    // A step as each segment ends gives three below the join's share; the frames give many more,
    // however fast the machine (each ffmpeg counts its frames twice a second).
    QVERIFY2(std::count_if(shown.begin(), shown.end(), [](int percent) { return percent < 90; }) >=
                 6,
             qPrintable(seen));
    QVERIFY2(!shown.isEmpty() && shown.constLast() == 100, qPrintable(seen));
}

void SegmentRunTest::endedSegmentFailsTheJobAndLeavesNoPart_data() {
    QTest::addColumn<int>("segment");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("reason");

    // As on a share that stopped answering: the stall watchdog ends it.
    QTest::newRow("stalled") << 1 << SIGSTOP
                             << "segment 1 of 4 (frames 0 to 49, from 0:00.00): ffmpeg made no "
                                "progress";
    QTest::newRow("crashed") << 2 << SIGSEGV
                             << "segment 2 of 4 (frames 50 to 99, from 0:02.00): ffmpeg crashed "
                                "(signal 11, segmentation fault)";
}

// One segment's ffmpeg stops or crashes: every other segment's ffmpeg ends too, the job fails as
// one, and its reason says where in the clip that segment is.
void SegmentRunTest::endedSegmentFailsTheJobAndLeavesNoPart() {
    QFETCH(int, segment);
    QFETCH(int, signal);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(clip, stillRunning()));
    RunSettings settings = inSegments(4);
    settings.stallTimeout = std::chrono::milliseconds(1500);
    settings.stopGracePeriod = std::chrono::milliseconds(300);

    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(jobsFor(clip, "ffv1"), settings));
    // This run's own: other test programs may convert in segments beside it. Signalled as
    // soon as it is seen: a segment of a few frames may be done a moment later.
    const QString part = m_memory.path() + QStringLiteral("/.*segment-%1-of-4").arg(segment);
    QByteArray pids;
    QTRY_VERIFY_WITH_TIMEOUT(TestMedia::runProgram("pgrep", {"-f", "ffmpeg .*" + part}, &pids) == 0,
                             30000);
    const pid_t ended = pid_t(pids.split('\n').constFirst().toInt());
    QCOMPARE(::kill(ended, signal), 0);

    QVERIFY(recorder.waitForRun());
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Failed);
    QVERIFY2(recorder.results.first().reason.contains(reason),
             qPrintable(recorder.results.first().reason));
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
    QByteArray left;
    QCOMPARE(TestMedia::runProgram("pgrep", {"-f", "ffmpeg .*" + folder.path()}, &left), 1);
}

// A segment's ffmpeg counts its time from the segment's start: where it crashed is told on the
// input's time. The fake crashes 1.2 s into its run, as a real one does part way.
void SegmentRunTest::crashedSegmentNamesItsPlaceInTheInput() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    TestMedia::ClipSpec fourSeconds = constantRate();
    fourSeconds.seconds = 4.0;
    fourSeconds.keyframeEvery = 25;
    QVERIFY(TestMedia::copyClip(clip, fourSeconds));
    qputenv("FAKE_FFMPEG_MODE", "crash-on");
    qputenv("FAKE_FFMPEG_CRASH_ON", "segment-3-of-4");
    RunSettings settings = inSegments(4);
    settings.ffmpegProgram = QStringLiteral(FAKE_FFMPEG_PATH);

    const RunRecord record = runToEnd(jobsFor(clip, "ffv1"), settings);
    qunsetenv("FAKE_FFMPEG_MODE");
    qunsetenv("FAKE_FFMPEG_CRASH_ON");
    QVERIFY(record.finished);
    QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
    QVERIFY2(record.results.first().reason.startsWith(
                 "segment 3 of 4 (frames 50 to 74, from 0:02.00): ffmpeg crashed (signal 6, "
                 "aborted) at 3.2 s of 4.0 s"),
             qPrintable(record.results.first().reason));
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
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

void SegmentRunTest::decodeOnceCutsOnlyTheIntraFrameOutputs_data() {
    QTest::addColumn<QString>("hq");
    QTest::addColumn<QString>("lq");
    QTest::newRow("prores and dnxhr-lb") << "prores"
                                         << "dnxhr-lb";
    QTest::newRow("ffv1 and prores-proxy") << "ffv1"
                                           << "prores-proxy";
}

// The HQ and the intra-frame proxy are written by segments that decode the file once for both,
// each joined on its own; the copy and the other proxy share one ffmpeg that reads it whole.
// Every output is the one separate single passes write.
void SegmentRunTest::decodeOnceCutsOnlyTheIntraFrameOutputs() {
    QFETCH(QString, hq);
    QFETCH(QString, lq);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath("single") && QDir(folder.path()).mkpath("once"));
    const QString single = folder.filePath("single/clip.mp4");
    const QString once = folder.filePath("once/clip.mp4");
    TestMedia::ClipSpec clip = constantRate();
    clip.width = 320;
    clip.height = 240;
    clip.seconds = 2.0;
    QVERIFY(TestMedia::copyClip(single, clip));
    QVERIFY(TestMedia::copyClip(once, clip));
    RunSettings together = inSegments(3);
    together.decodeOnce = true;
    together.verifyFrames = true;

    const RunRecord apart = runToEnd(groupFor(single, hq, lq), inSegments(1));
    const RunRecord cut = runToEnd(groupFor(once, hq, lq), together);

    QVERIFY(apart.finished && cut.finished);
    QCOMPARE(cut.results.size(), 4);
    for (const RunRecord* run : {&apart, &cut}) {
        for (const JobResult& result : run->results) {
            QVERIFY2(result.outcome == JobOutcome::Succeeded, qPrintable(run->log));
        }
    }
    // How many run at once is the machine's: its cores and memory.
    QCOMPARE(cut.log.count("is written in 3 segments, "), 1);
    QCOMPARE(cut.log.count(" at once, each decoded once for the 2 outputs"), 1);
    QCOMPARE(cut.log.count("Note: written by the segments that decode"), 1);
    QCOMPARE(cut.log.count("Note: one ffmpeg reads"), 1);
    const QList<Job> wholeJobs = groupFor(single, hq, lq);
    const QList<Job> cutJobs = groupFor(once, hq, lq);
    for (qsizetype job = 0; job < wholeJobs.size(); ++job) {
        const QStringList wholeFrames = decoded(wholeJobs.at(job).output);
        QVERIFY(wholeFrames.size() > 40);
        QCOMPARE(decoded(cutJobs.at(job).output), wholeFrames);
        QCOMPARE(described(cutJobs.at(job).output), described(wholeJobs.at(job).output));
    }
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
}

// The clip's second half is gone: the shared segments' parts fall short, and both cut outputs
// fail with no part left.
void SegmentRunTest::failedSharedSegmentFailsEveryCutOutput() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    QVERIFY(writeCutShort(clip));
    RunSettings settings = inSegments(4);
    settings.decodeOnce = true;

    const QList<Job> jobs = intraPairFor(clip);
    const RunRecord record = runToEnd(jobs, settings);

    QVERIFY(record.finished);
    QCOMPARE(record.results.size(), 2);
    for (const JobResult& result : record.results) {
        QCOMPARE(result.outcome, JobOutcome::Failed);
        QVERIFY2(result.reason.contains("segment"), qPrintable(result.reason));
    }
    QVERIFY(record.log.contains("each decoded once"));
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
    for (const Job& job : jobs) {
        QVERIFY(!QFileInfo::exists(job.output));
    }
}

// Stopped while the shared segments and the whole proxy's ffmpeg run: every job is stopped, no
// part and no ffmpeg is left.
void SegmentRunTest::stopEndsEveryOutputOfTheSharedSegments() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(clip, stillRunning()));
    RunSettings settings = inSegments(4);
    settings.decodeOnce = true;
    QList<Job> jobs = groupFor(clip, "ffv1", "prores-proxy");
    jobs.removeFirst(); // the copy, done before the stop can come

    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(jobs, settings));
    QTRY_VERIFY_WITH_TIMEOUT(TestMedia::partialFiles(folder.path()).size() > 4, 30000);
    runner.stop();
    QVERIFY(recorder.waitForRun());

    QCOMPARE(recorder.results.size(), 3);
    for (const JobResult& result : recorder.results) {
        QCOMPARE(result.outcome, JobOutcome::Stopped);
    }
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"clip.mp4"});
    QByteArray left;
    QCOMPARE(TestMedia::runProgram("pgrep", {"-f", "ffmpeg .*" + folder.path()}, &left), 1);
}

// One keyframe only: no segment could start anywhere else, and the one ffmpeg writes all.
void SegmentRunTest::clipWithoutKeyframesToCutAtIsDecodedOnceWhole() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    TestMedia::ClipSpec oneKeyframe = constantRate();
    oneKeyframe.keyframeEvery = 1000;
    QVERIFY(TestMedia::copyClip(clip, oneKeyframe));
    RunSettings settings = inSegments(3);
    settings.decodeOnce = true;

    const RunRecord record = runToEnd(intraPairFor(clip), settings);

    QCOMPARE(record.results.size(), 2);
    for (const JobResult& result : record.results) {
        QVERIFY2(result.outcome == JobOutcome::Succeeded, qPrintable(record.log));
    }
    QVERIFY2(record.log.contains("Note: one ffmpeg reads"), qPrintable(record.log));
    QVERIFY(!record.log.contains("segment"));
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
}

// One shared segment's ffmpeg stops making progress: the stall watchdog ends it, the other
// segments' ffmpeg end too, and both cut outputs fail at once, with no part left.
void SegmentRunTest::stalledSharedSegmentFailsEveryCutOutput() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(clip, stillRunning()));
    RunSettings settings = inSegments(4);
    settings.decodeOnce = true;
    settings.stallTimeout = std::chrono::milliseconds(1500);
    settings.stopGracePeriod = std::chrono::milliseconds(300);

    JobRunner runner;
    RunRecorder recorder(runner);
    QVERIFY(runner.ExecuteJobsList(intraPairFor(clip), settings));
    QTRY_VERIFY_WITH_TIMEOUT(TestMedia::partialFiles(folder.path()).size() > 4, 30000);
    QByteArray pids;
    QCOMPARE(TestMedia::runProgram("pgrep",
                                   {"-f", "ffmpeg .*" + folder.path() + ".*segment-1-of-4"}, &pids),
             0);
    QCOMPARE(::kill(pid_t(pids.split('\n').constFirst().toInt()), SIGSTOP), 0);

    QVERIFY(recorder.waitForRun());
    QCOMPARE(recorder.results.size(), 2);
    for (const JobResult& result : recorder.results) {
        QCOMPARE(result.outcome, JobOutcome::Failed);
        QVERIFY2(result.reason.contains(
                     "segment 1 of 4 (frames 0 to 49, from 0:00.00): ffmpeg made no progress"),
                 qPrintable(result.reason));
    }
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
    QByteArray left;
    QCOMPARE(TestMedia::runProgram("pgrep", {"-f", "ffmpeg .*" + folder.path()}, &left), 1);
}

QTEST_GUILESS_MAIN(SegmentRunTest)
#include "SegmentRunTest.moc"
