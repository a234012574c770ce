// A clip converted in segments through the real engine and the real ffmpeg against the same
// clip in one pass: for every format that codes each frame on its own, from a constant-rate, a
// variable-rate and an interlaced 29.97 clip with a timecode, the picture frame for frame, the
// frames' times, the sound and the tags are the single pass's. And what a conversion in
// segments leaves when it is stopped, when a segment fails and when Reelprep is killed: no part.
#include "JobTable.h"
#include "OutputFormat.h"
#include "OutputKinds.h"
#include "RunRecorder.h"
#include "TestMedia.h"
#include "engine/JobRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace Reelprep;

Q_DECLARE_METATYPE(TestMedia::ClipSpec)

class SegmentRunTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheSinglePassFile_data();
    void writesTheSinglePassFile();
    void failedSegmentFailsTheJobAndLeavesNoPart();
    void stopLeavesNoPart();
    void killedRunLeavesPartsToTheNextRun();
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
    QByteArray json;
    TestMedia::runProgram("ffprobe",
                          {"-v", "error", "-show_entries",
                           "stream=index,codec_name,codec_tag_string,width,height,pix_fmt,"
                           "field_order,color_primaries,color_transfer,color_space,r_frame_rate,"
                           "sample_rate,channels:stream_tags=timecode:format=duration:format_"
                           "tags=creation_time,date,timecode",
                           "-of", "json", path},
                          &json);
    return QString::fromUtf8(json);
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
    segmented.verifyFrames = true;
    const RunRecord parts = runToEnd(jobsFor(cut, format), segmented);

    QVERIFY(whole.finished && parts.finished);
    QCOMPARE(whole.results.size(), 1);
    QCOMPARE(parts.results.size(), 1);
    QCOMPARE(whole.results.first().outcome, JobOutcome::Succeeded);
    QVERIFY2(parts.results.first().outcome == JobOutcome::Succeeded, qPrintable(parts.log));
    QVERIFY2(parts.log.contains("Written in 3 segments"), qPrintable(parts.log));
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
    TestMedia::ClipSpec longer = constantRate();
    longer.width = 1280;
    longer.height = 720;
    longer.seconds = 8.0;
    QVERIFY(TestMedia::copyClip(clip, longer));

    JobRunner runner;
    RunRecorder recorder(runner);
    QObject::connect(&runner, &JobRunner::logText, &runner, [&runner, &folder](const QString&) {
        if (TestMedia::partialFiles(folder.path()).size() > 1) {
            runner.stop();
        }
    });
    QVERIFY(runner.ExecuteJobsList(jobsFor(clip, "ffv1"), inSegments(4)));
    QVERIFY(recorder.waitForRun());
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, JobOutcome::Stopped);
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
}

// A Reelprep killed in the middle of its segments takes their ffmpeg with it; their parts stay
// until the next run of that output, which removes them before it writes.
void SegmentRunTest::killedRunLeavesPartsToTheNextRun() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    TestMedia::ClipSpec longer = constantRate();
    longer.width = 1280;
    longer.height = 720;
    longer.seconds = 8.0;
    QVERIFY(TestMedia::copyClip(clip, longer));
    const QStringList arguments{"--hq=ffv1", "--segments", "4", clip};

    QProcess cli;
    cli.start(QStringLiteral(REELPREP_CLI_PATH), arguments);
    QVERIFY(cli.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (TestMedia::partialFiles(folder.path()).size() < 3 && waited.elapsed() < 30000) {
        QTest::qWait(20);
    }
    QVERIFY(TestMedia::partialFiles(folder.path()).size() >= 3);
    ::kill(pid_t(cli.processId()), SIGKILL);
    QVERIFY(cli.waitForFinished());

    QProcess again;
    again.start(QStringLiteral(REELPREP_CLI_PATH), arguments);
    QVERIFY(again.waitForFinished(60000));
    QCOMPARE(again.exitCode(), 0);
    QVERIFY(QFileInfo::exists(folder.filePath("clip_hq.mkv")));
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
}

QTEST_GUILESS_MAIN(SegmentRunTest)
#include "SegmentRunTest.moc"
