// The thorough check (verify every frame) through the real engine and the real ffmpeg: a
// lossless output's frames compared with the source's, a lossy one decoded only, outputs that
// a stand-in spoiled (a frame drawn on, bytes overwritten) failed and removed, and the hashes
// kept beside the output.
#include "JobTable.h"
#include "OutputFormat.h"
#include "OutputKinds.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Reelprep;

// Converts short clips with frame verification switched on and judges each run by its outcome, its
// log and the files left in a temporary folder. Qt Test calls a test slot once for each row of the
// `_data` slot named after it, so the rows hold the expectations and the slots the steps. The
// steps follow one path: make a clip, build jobs with CreateArgsList, run them with runToEnd, then
// read the record. Two tests also put StandIn between the runner and ffmpeg; it works through
// process-wide environment variables, so it has to exist before the run starts and outlive it.
class FrameVerifyTest : public QObject {
    Q_OBJECT

private slots:
    void verifiesEachOutput_data();
    void verifiesEachOutput();
    void failsSpoiledOutput_data();
    void failsSpoiledOutput();
    void keepsHashesBesideOutput_data();
    void keepsHashesBesideOutput();
    void decodesSourceOnceWithDecodeOnce_data();
    void decodesSourceOnceWithDecodeOnce();
};

namespace {

// Every run goes to the real ffmpeg through the stand-in in `mode`, which records the calls.
class StandIn {
public:
    // Child processes take a copy of the environment when they start, so what is set here reaches
    // the programs the runner launches later. The path of ffmpeg is looked up in PATH at this
    // moment.
    explicit StandIn(const QByteArray& mode) : m_calls(m_folder.filePath("calls")) {
        qputenv("FAKE_FFMPEG_MODE", mode);
        qputenv("FAKE_FFMPEG_CALLS", m_calls.toUtf8());
        qputenv("FAKE_FFMPEG_REAL", QStandardPaths::findExecutable("ffmpeg").toUtf8());
    }
    // Without this the mode would carry over to later tests. The record of calls goes with
    // m_folder, so callsReading() has to be asked while the object still lives.
    ~StandIn() {
        qunsetenv("FAKE_FFMPEG_MODE");
        qunsetenv("FAKE_FFMPEG_CALLS");
    }
    // A copy's destructor would unset the variables while the other object still counts on them.
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // The calls that read `input`, one line each.
    QStringList callsReading(const QString& input) const {
        QStringList reading;
        for (const QString& call : QString::fromUtf8(TestMedia::contents(m_calls)).split('\n')) {
            // The input must follow -i and end at a space, so a call that merely writes to that
            // path, or reads a longer path beginning with it, is not counted. A call with several
            // outputs from one input is one line and counts once.
            if (call.contains(" -i " + input + " ")) {
                reading << call;
            }
        }
        return reading;
    }

private:
    // Must stay declared before m_calls: members are initialised in order of declaration, and the
    // path of the record is built from this folder.
    QTemporaryDir m_folder;
    QString m_calls;
};

RunSettings verifyingFrames() {
    RunSettings settings;
    settings.verifyFrames = true;
    return settings;
}

// One HQ job in `format` for a one-second clip in the folder.
QList<Job> hqJob(const QTemporaryDir& folder, const QString& format,
                 const TestMedia::ClipSpec& clip = {}) {
    // When the clip cannot be made the list is empty. Callers therefore compare its size with 1
    // before they use first(), which must not be called on an empty list.
    const QString input = folder.filePath("clip.mp4");
    if (!TestMedia::copyClip(input, clip)) {
        return {};
    }
    JobOptions options = onlyKind(JobKind::HQ);
    options.formatHQ = format;
    return CreateArgsList({input}, options);
}

// Counts the frames in framemd5 text, which has one line for a frame after header lines that start
// with '#'. The newline at the end leaves an empty last piece, so "#format\nA\nB\n" splits into
// four pieces and gives 2.
qsizetype frameLines(const QByteArray& hashes) {
    qsizetype frames = 0;
    for (const QByteArray& line : hashes.split('\n')) {
        frames += !line.isEmpty() && !line.startsWith('#') ? 1 : 0;
    }
    return frames;
}

} // namespace

void FrameVerifyTest::verifiesEachOutput_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("says");

    // The parenthesis stays open because the log is searched for this text as a part, and what
    // follows the count is not pinned down.
    const QString identical = "Note: every frame identical to the source (25 frames";
    const QString notCompared = "Note: ffmpeg decoded the whole output without an error; its "
                                "frames are not compared with the source's: ";
    QTest::newRow("FFV1") << "ffv1"
                          << "4:2:0" << identical;
    QTest::newRow("FFVHuff") << "ffvhuff"
                             << "4:2:0" << identical;
    // The two HuffYUV rows differ only in the clip. A 4:2:2 source has the same pixel layout as
    // the output, so the frames can match; from 4:2:0 the pictures are converted, and their hashes
    // would differ although the codec loses nothing.
    QTest::newRow("HuffYUV from 4:2:2") << "huffyuv"
                                        << "4:2:2" << identical;
    QTest::newRow("HuffYUV from 4:2:0")
        << "huffyuv"
        << "4:2:0" << notCompared + "it holds yuv422p pictures, the source yuv420p.";
    QTest::newRow("DNxHR, lossy") << "dnxhr"
                                  << "4:2:0" << notCompared + "its format is not lossless.";
    QTest::newRow("FFV1 from a clip whose rate varies")
        << "ffv1"
        << "varying rate"
        << notCompared + "written at a constant rate from a clip whose rate varies, it repeats "
                         "frames where the source has none.";
    QTest::newRow("FFV1 from an interlaced clip")
        << "ffv1"
        << "interlaced" << notCompared + "its picture was filtered on the way.";
}

void FrameVerifyTest::verifiesEachOutput() {
    QFETCH(QString, format);
    QFETCH(QString, clip);
    QFETCH(QString, says);
    QTemporaryDir folder;
    TestMedia::ClipSpec shape;
    // The "varying rate" and "interlaced" clips also get yuv420p, so those rows differ from the
    // plain FFV1 row in a single property, and the note can be put down to it.
    shape.pixelFormat = clip == "4:2:2" ? "yuv422p" : "yuv420p";
    shape.droppedFrames = clip == "varying rate";
    shape.interlaced = clip == "interlaced";
    const QList<Job> jobs = hqJob(folder, format, shape);
    QCOMPARE(jobs.size(), 1);

    const RunRecord record = runToEnd(jobs, verifyingFrames());

    QCOMPARE(record.results.first().outcome, JobOutcome::Succeeded);
    QVERIFY2(record.log.contains(says), qPrintable(record.log));
    QVERIFY(QFileInfo::exists(jobs.first().output));
    // keepFrameHashes is left at its default here, so verification alone must not leave a hash
    // file beside the output.
    QVERIFY(!QFileInfo::exists(jobs.first().output + ".framemd5"));
}

void FrameVerifyTest::failsSpoiledOutput_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("ffmpegSays");

    QTest::newRow("a frame drawn on")
        << QByteArray("alter-frame")
        << "output check failed: frame 13 (at 0.48 s) of its 25 differs from the source's, "
           "though its format is lossless; the output was removed"
        << QString();
    // The runner's own words are checked as the start of the reason and ffmpeg's message anywhere
    // in it, since other text from ffmpeg may stand between the two.
    QTest::newRow("bytes overwritten")
        << QByteArray("damage-output") << "output check failed: ffmpeg found an error decoding it: "
        << "slice CRC mismatch";
}

// The stand-in leaves every run to the real ffmpeg but spoils what the conversion writes.
void FrameVerifyTest::failsSpoiledOutput() {
    QFETCH(QByteArray, mode);
    QFETCH(QString, reason);
    QFETCH(QString, ffmpegSays);
    QTemporaryDir folder;
    // Without audio, the middle of the file is a picture's.
    TestMedia::ClipSpec clip;
    clip.withAudio = false;
    const QList<Job> jobs = hqJob(folder, "ffv1", clip);
    QCOMPARE(jobs.size(), 1);
    RunSettings settings = verifyingFrames();
    settings.ffmpegProgram = QStringLiteral(FAKE_FFMPEG_PATH);
    // A named object, not a temporary, so that the variables stay set until runToEnd has returned.
    const StandIn standIn(mode);

    const RunRecord record = runToEnd(jobs, settings);

    QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
    QVERIFY2(record.results.first().reason.startsWith(reason),
             qPrintable(record.results.first().reason));
    QVERIFY2(record.results.first().reason.contains(ffmpegSays),
             qPrintable(record.results.first().reason));
    // Neither the final name nor a temporary file may be left, or a spoiled output could be taken
    // for a finished one.
    QVERIFY(!QFileInfo::exists(jobs.first().output));
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

void FrameVerifyTest::keepsHashesBesideOutput_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("hashFileThere");
    QTest::addColumn<QString>("says");

    QTest::newRow("lossless") << "ffv1" << false << "Note: the output's frame hashes are kept in";
    // DNxHR output is not compared with the source, yet its hashes are still kept: keeping them
    // does not depend on a comparison.
    QTest::newRow("lossy") << "dnxhr" << false << "Note: the output's frame hashes are kept in";
    QTest::newRow("a file of that name left alone")
        << "ffv1" << true << "Note: the frame hashes were not kept: ";
}

void FrameVerifyTest::keepsHashesBesideOutput() {
    QFETCH(QString, format);
    QFETCH(bool, hashFileThere);
    QFETCH(QString, says);
    QTemporaryDir folder;
    const QList<Job> jobs = hqJob(folder, format);
    QCOMPARE(jobs.size(), 1);
    const QString hashFile = jobs.first().output + ".framemd5";
    // The file has to be there before the run, so that the runner meets it when it comes to store
    // the hashes.
    if (hashFileThere) {
        QVERIFY(TestMedia::writeFile(hashFile, "precious"));
    }
    RunSettings settings = verifyingFrames();
    settings.keepFrameHashes = true;

    const RunRecord record = runToEnd(jobs, settings);

    // Holds for all three rows: hashes that could not be kept lead to a note in the log, not to a
    // failed job.
    QCOMPARE(record.results.first().outcome, JobOutcome::Succeeded);
    QVERIFY2(record.log.contains(says), qPrintable(record.log));
    const QByteArray kept = TestMedia::contents(hashFile);
    if (hashFileThere) {
        QCOMPARE(kept, QByteArray("precious"));
    } else {
        QVERIFY2(kept.startsWith("#format: frame checksums"), kept.constData());
        QCOMPARE(frameLines(kept), 25);
    }
}

void FrameVerifyTest::decodesSourceOnceWithDecodeOnce_data() {
    QTest::addColumn<bool>("decodeOnce");
    QTest::addColumn<int>("sourceReadings");

    // The HQ and LQ conversions, and the source hashed for the lossless HQ output.
    QTest::newRow("each output on its own") << false << 3;
    // With decode once, both conversions and the hashing of the source hang on a single ffmpeg
    // call, so the clip is read once instead of three times.
    QTest::newRow("decode once") << true << 1;
}

void FrameVerifyTest::decodesSourceOnceWithDecodeOnce() {
    QFETCH(bool, decodeOnce);
    QFETCH(int, sourceReadings);
    QTemporaryDir folder;
    const QString input = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(input));
    JobOptions options = outputKinds(false, true, true);
    // The lossless format is what makes the runner hash the source at all; with a lossy one the
    // first row would lose its third reading.
    options.formatHQ = "ffv1";
    const QList<Job> jobs = CreateArgsList({input}, options);
    RunSettings settings = verifyingFrames();
    settings.decodeOnce = decodeOnce;
    settings.ffmpegProgram = QStringLiteral(FAKE_FFMPEG_PATH);
    const StandIn standIn("real");

    const RunRecord record = runToEnd(jobs, settings);

    QCOMPARE(record.summary.succeeded, 2);
    QVERIFY2(record.log.contains("Note: every frame identical to the source (25 frames"),
             qPrintable(record.log));
    // The count is of calls that read the source clip; calls that read an output to verify it have
    // another path after -i and stay out of it.
    const QStringList readings = standIn.callsReading(input);
    QVERIFY2(readings.size() == sourceReadings, qPrintable(readings.join('\n')));
}

QTEST_GUILESS_MAIN(FrameVerifyTest)
#include "FrameVerifyTest.moc"
