// Camera clips as they come (B-frames, dropped frames, timecode and a data track, two
// microphones, interlaced AVCHD, MOV and MXF, 5.1 sound) through the real engine and the real
// ffmpeg: the rate, frames, tracks, timecode and fields each output holds, and the note it gives
// of what it cannot carry.
#include "JobTable.h"
#include "OutputFormat.h"
#include "OutputKinds.h"
#include "RunDefaults.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

using namespace Reelprep;

class CameraZooTest : public QObject {
    Q_OBJECT

private slots:
    void keepsWhatTheCameraRecorded_data();
    void keepsWhatTheCameraRecorded();
    void convertsColourFieldByField();
    void keepsSoundInStepOverTenMinutes();
    void showsTheFrameAfterAGapOnTime_data();
    void showsTheFrameAfterAGapOnTime();
    void refusesAnAviCopyOfAVaryingRate_data();
    void refusesAnAviCopyOfAVaryingRate();
};

namespace {

// What ffprobe finds in a file, in one comparable line: the video's rate, frames counted by
// reading them, field order and timecode, then each audio track's channels.
QString shapeOf(const QString& path) {
    const QString entries = "stream=codec_type,r_frame_rate,nb_read_frames,field_order,channels:"
                            "stream_tags=timecode:format_tags=timecode";
    QByteArray output;
    TestMedia::runProgram(
        "ffprobe", {"-v", "error", "-count_frames", "-show_entries", entries, "-of", "json", path},
        &output);
    const QJsonObject root = QJsonDocument::fromJson(output).object();
    QString timecode =
        root.value("format").toObject().value("tags").toObject().value("timecode").toString();
    QString video;
    QStringList audio;
    for (const auto& value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        const QJsonObject tags = stream.value("tags").toObject();
        // Matroska writes its tags in capitals.
        for (const QString& key : {QString("timecode"), QString("TIMECODE")}) {
            if (timecode.isEmpty()) {
                timecode = tags.value(key).toString();
            }
        }
        const QString type = stream.value("codec_type").toString();
        if (type == "video" && video.isEmpty()) {
            video = QStringLiteral("%1 fps, %2 frames, %3")
                        .arg(stream.value("r_frame_rate").toString(),
                             stream.value("nb_read_frames").toString(),
                             stream.value("field_order").toString("progressive"));
        } else if (type == "audio") {
            audio << QString::number(stream.value("channels").toInt());
        }
    }
    return QStringLiteral("%1; timecode %2; audio %3")
        .arg(video, timecode.isEmpty() ? "none" : timecode, audio.join('+'));
}

// The same shape, with frame counts within one of each other: whether a transcode ends on one
// more frame where the sound runs a little longer is ffmpeg's own rounding.
bool sameShape(const QString& actual, const QString& expected) {
    static const QRegularExpression Frames(QStringLiteral(", (\\d+) frames,"));
    const int actualFrames = Frames.match(actual).captured(1).toInt();
    const int expectedFrames = Frames.match(expected).captured(1).toInt();
    return QString(actual).replace(Frames, ", # frames,") ==
               QString(expected).replace(Frames, ", # frames,") &&
           std::abs(actualFrames - expectedFrames) <= 1;
}

// As both front ends run: with the probe helper, which counts the frames of a Matroska file.
RunRecord runAsFrontEndsDo(const QList<Job>& jobs) {
    RunSettings settings;
    settings.probeHelperProgram = RunDefaults::probeHelper();
    return runToEnd(jobs, settings);
}

TestMedia::ClipSpec camera(int seconds = 2) {
    TestMedia::ClipSpec clip;
    clip.framesPerSecond = 30;
    clip.seconds = seconds;
    clip.bFrames = 2;
    return clip;
}

TestMedia::ClipSpec ntsc() {
    TestMedia::ClipSpec clip = camera();
    clip.exactRate = "30000/1001";
    return clip;
}

// One frame in seven dropped from 3 s at 30 fps: 77 frames left over 3 s.
TestMedia::ClipSpec dropping(const QString& container) {
    TestMedia::ClipSpec clip = camera(3);
    clip.droppedFrames = true;
    clip.container = container;
    return clip;
}

// 20 s at 29.97 fps with 6 s at 59.94 in the middle, as phones record: 780 frames.
TestMedia::ClipSpec phone() {
    TestMedia::ClipSpec clip = ntsc();
    clip.seconds = 20;
    clip.fasterFrom = 7;
    clip.fasterTo = 13;
    return clip;
}

TestMedia::ClipSpec recorder() {
    TestMedia::ClipSpec clip = camera();
    clip.audioTracks = 2;
    clip.timecode = "10:00:00:00";
    return clip;
}

TestMedia::ClipSpec avchd() {
    TestMedia::ClipSpec clip;
    clip.container = "mts";
    clip.interlaced = true;
    clip.seconds = 2;
    return clip;
}

TestMedia::ClipSpec mxf() {
    TestMedia::ClipSpec clip;
    clip.container = "mxf";
    clip.videoCodec = "mpeg2video";
    clip.audioCodec = "pcm_s16le";
    clip.timecode = "01:00:00:00";
    return clip;
}

TestMedia::ClipSpec surround() {
    TestMedia::ClipSpec clip;
    clip.channelLayout = "5.1";
    return clip;
}

TestMedia::ClipSpec quicktime() {
    TestMedia::ClipSpec clip = camera();
    clip.container = "mov";
    return clip;
}

} // namespace

Q_DECLARE_METATYPE(TestMedia::ClipSpec)

void CameraZooTest::keepsWhatTheCameraRecorded_data() {
    QTest::addColumn<TestMedia::ClipSpec>("clip");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shape"); // shapeOf the output
    // A part of the job's note of what it loses, or of a note in its log; empty: no lost note.
    QTest::addColumn<QString>("note");

    QTest::newRow("B-frames: the copy keeps 30 fps and its frames")
        << camera() << "avi"
        << "30/1 fps, 60 frames, progressive; timecode none; audio 1"
        << "Note: Readers disagree on when this AVI's picture starts; the MOV copy is in step in "
           "every reader (the AVI's sound starts 67 ms late, where MLT (Kdenlive, Shotcut) and "
           "ffmpeg show its first picture; GStreamer (GNOME Videos, Pitivi) shows that picture at "
           "once and plays the sound 67 ms behind it).";
    QTest::newRow("B-frames at 29.97: the exact fraction")
        << ntsc() << "avi"
        << "30000/1001 fps, 60 frames, progressive; timecode none; audio 1"
        << "the AVI's sound starts 67 ms late";
    QTest::newRow("dropped frames: the MOV copy keeps the variable rate")
        << dropping("mp4") << "mov"
        << "30/1 fps, 77 frames, progressive; timecode none; audio 1"
        << "Note: This clip's frame rate varies (30 fps with frames missing) and the copy keeps "
           "it, each frame at its own time: ffmpeg and GStreamer (GNOME Videos, Pitivi) play "
           "each when it was shot, MLT (Kdenlive, Shotcut) at its average 25.96 fps, a picture "
           "up to a frame early; the HQ formats write it at a constant 30 fps, in step in every "
           "reader.";
    QTest::newRow("a phone's 59.94 fps stretch: DNxHR keeps its frames")
        << phone() << "dnxhr"
        << "60000/1001 fps, 1199 frames, progressive; timecode none; audio 1"
        << "Note: the frame rate of this clip varies (29.97 fps, up to 59.94 in its fastest "
           "part); the output is written at a constant 59.94 fps, each frame at its own time";
    QTest::newRow("a phone's 59.94 fps stretch: the MPEG-1 proxy keeps its frames")
        << phone() << "mpeg1"
        << "60000/1001 fps, 1199 frames, progressive; timecode none; audio 1"
        << "the output is written at a constant 59.94 fps";
    QTest::newRow("a phone's 59.94 fps stretch: the MOV copy keeps every frame")
        << phone() << "mov"
        << "30000/1001 fps, 780 frames, progressive; timecode none; audio 1"
        << "the HQ formats write it at a constant 59.94 fps, in step in every reader.";
    QTest::newRow("dropped frames: FFV1 at a constant rate")
        << dropping("mp4") << "ffv1"
        << "30/1 fps, 90 frames, progressive; timecode none; audio 1"
        << "";
    QTest::newRow("dropped frames in Matroska: DNxHR at a constant rate")
        << dropping("mkv") << "dnxhr"
        << "30/1 fps, 90 frames, progressive; timecode none; audio 1"
        << "";
    QTest::newRow("timecode and two microphones: ProRes keeps both")
        << recorder() << "prores"
        << "30/1 fps, 60 frames, progressive; timecode 10:00:00:00; audio 1+1"
        << "";
    QTest::newRow("timecode and two microphones: the MOV copy keeps both")
        << recorder() << "mov"
        << "30/1 fps, 60 frames, progressive; timecode 10:00:00:00; audio 1+1"
        << "";
    QTest::newRow("timecode: FFV1 keeps it")
        << recorder() << "ffv1"
        << "30/1 fps, 60 frames, progressive; timecode 10:00:00:00; audio 1+1"
        << "";
    QTest::newRow("timecode: HuffYUV says it does not")
        << recorder() << "huffyuv"
        << "30/1 fps, 60 frames, progressive; timecode none; audio 1+1"
        << "timecode (10:00:00:00; DNxHR, ProRes or FFV1 keep it)";
    // In its GOP headers, which ffprobe does not read (FormatRunTest reads them with MediaInfo).
    QTest::newRow("timecode: the MPEG-1 proxy keeps it")
        << recorder() << "mpeg1"
        << "30/1 fps, 60 frames, progressive; timecode none; audio 1+1"
        << "";
    QTest::newRow("MXF timecode: DNxHR keeps it")
        << mxf() << "dnxhr"
        << "25/1 fps, 25 frames, progressive; timecode 01:00:00:00; audio 1"
        << "";
    QTest::newRow("interlaced AVCHD: the copy keeps its fields")
        << avchd() << "avi"
        << "25/1 fps, 50 frames, tt; timecode none; audio 1"
        << "";
    QTest::newRow("interlaced AVCHD: FFV1 records top field first")
        << avchd() << "ffv1"
        << "25/1 fps, 50 frames, tt; timecode none; audio 1"
        << "";
    QTest::newRow("interlaced AVCHD: ProRes codes the fields")
        << avchd() << "prores"
        << "25/1 fps, 50 frames, tt; timecode none; audio 1"
        << "";
    QTest::newRow("interlaced AVCHD: HuffYUV says it cannot mark them")
        << avchd() << "huffyuv"
        << "25/1 fps, 50 frames, progressive; timecode none; audio 1"
        << "field order (top field first: the fields are kept but not marked as such; ProRes "
           "or FFV1 keep it)";
    QTest::newRow("interlaced AVCHD: the proxy is deinterlaced")
        << avchd() << "dnxhr-lb"
        << "25/1 fps, 50 frames, progressive; timecode none; audio 1"
        << "";
    QTest::newRow("5.1 sound: MP2 mixes it down")
        << surround() << "mpeg1"
        << "25/1 fps, 25 frames, progressive; timecode none; audio 2"
        << "6 channels of audio track 1 (MP2 holds two, so they are mixed down to stereo; "
           "DNxHR LB or ProRes Proxy keep it)";
    QTest::newRow("5.1 sound: DNxHR keeps every channel")
        << surround() << "dnxhr"
        << "25/1 fps, 25 frames, progressive; timecode none; audio 6"
        << "";
    QTest::newRow("MOV from a stills camera")
        << quicktime() << "avi"
        << "30/1 fps, 60 frames, progressive; timecode none; audio 1"
        << "Readers disagree on when this AVI's picture starts";
}

void CameraZooTest::keepsWhatTheCameraRecorded() {
    QFETCH(TestMedia::ClipSpec, clip);
    QFETCH(QString, id);
    QFETCH(QString, note);
    QTemporaryDir folder;
    const QString input = folder.filePath("clip." + clip.container);
    QVERIFY(TestMedia::copyClip(input, clip));
    const QList<Job> jobs = CreateArgsList({input}, onlyFormat(id));

    const RunRecord record = runAsFrontEndsDo(jobs);

    // A note is not a failure: the job is done.
    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log));
    QFETCH(QString, shape);
    const QString written = shapeOf(jobs.first().output);
    QVERIFY2(sameShape(written, shape), qPrintable(written));
    // The lost note is logged too.
    const QString lostNote = record.results.first().lostNote;
    QVERIFY2(note.isEmpty() ? lostNote.isEmpty() : record.log.contains(note),
             qPrintable(lostNote + '\n' + record.log.left(2000)));
}

// Red top-field lines over blue bottom-field ones: converted to 4:2:2 as a whole frame, each
// line's colour would be mixed with the other field's.
void CameraZooTest::convertsColourFieldByField() {
    QTemporaryDir folder;
    const QString input = folder.filePath("fields.mts");
    const QString stripes = "color=black:s=64x32:r=25:d=1,format=rgb24,"
                            "geq=r='if(mod(Y\\,2)\\,0\\,255)':g='0':b='if(mod(Y\\,2)\\,255\\,0)',"
                            "scale=interl=1,format=yuv420p,setfield=tff";
    QCOMPARE(TestMedia::runProgram("ffmpeg",
                                   {"-v", "error", "-f", "lavfi", "-i", stripes, "-c:v", "libx264",
                                    "-qp", "0", "-flags", "+ildct+ilme", "-y", input}),
             0);
    JobOptions options = onlyKind(JobKind::HQ);
    options.formatHQ = "huffyuv";
    const QList<Job> jobs = CreateArgsList({input}, options);

    const RunRecord record = runAsFrontEndsDo(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log));
    QByteArray frame;
    QCOMPARE(TestMedia::runProgram("ffmpeg",
                                   {"-v", "error", "-i", jobs.first().output, "-frames:v", "1",
                                    "-f", "rawvideo", "-pix_fmt", "yuv422p", "-"},
                                   &frame),
             0);
    const int width = 64;
    const int height = 32;
    const int chromaWidth = width / 2;
    QCOMPARE(frame.size(), width * height * 2);
    const QByteArray v = frame.mid(width * height + chromaWidth * height);
    // V is high for red, low for blue; a mixed line lies in between.
    for (int row = 0; row < 4; ++row) {
        const int value = quint8(v.at(row * chromaWidth + chromaWidth / 2));
        QVERIFY2(row % 2 == 0 ? value > 230 : value < 120,
                 qPrintable(QString("row %1: V %2").arg(row).arg(value)));
    }
}

// Where each stream of a file ends, in seconds: its last packet's time plus its length.
QList<double> streamEnds(const QString& path) {
    QByteArray packets;
    TestMedia::runProgram("ffprobe",
                          {"-v", "error", "-show_entries",
                           "packet=stream_index,pts_time,duration_time", "-of", "csv=p=0", path},
                          &packets);
    QList<double> ends;
    for (const QByteArray& line : packets.split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() < 3) {
            continue;
        }
        const int stream = fields.at(0).toInt();
        ends.resize(std::max<qsizetype>(ends.size(), stream + 1));
        ends[stream] = std::max(ends.at(stream), fields.at(1).toDouble() + fields.at(2).toDouble());
    }
    return ends;
}

// A phone that drops one frame in seven for ten minutes: at a constant rate, the frames fill the
// gaps, and the picture ends with the sound.
void CameraZooTest::keepsSoundInStepOverTenMinutes() {
    TestMedia::ClipSpec clip;
    clip.framesPerSecond = 30;
    clip.seconds = 600;
    clip.width = 160;
    clip.height = 90;
    clip.droppedFrames = true;
    clip.container = "mkv";
    QTemporaryDir folder;
    const QString input = folder.filePath("long.mkv");
    QVERIFY(TestMedia::makeClip(input, clip));
    JobOptions options = onlyKind(JobKind::HQ);
    options.formatHQ = "ffv1";
    const QList<Job> jobs = CreateArgsList({input}, options);

    const RunRecord record = runAsFrontEndsDo(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log));
    const QString written = shapeOf(jobs.first().output);
    QVERIFY2(sameShape(written, "30/1 fps, 18000 frames, progressive; timecode none; audio 1"),
             qPrintable(written));
    const QList<double> ends = streamEnds(jobs.first().output);
    QCOMPARE(ends.size(), 2);
    QVERIFY2(
        std::abs(ends.at(0) - ends.at(1)) <= 1.0 / 30,
        qPrintable(QString("video ends at %1 s, sound at %2 s").arg(ends.at(0)).arg(ends.at(1))));
}

void CameraZooTest::showsTheFrameAfterAGapOnTime_data() {
    QTest::addColumn<QString>("id");
    for (const OutputFormat& format : outputFormats()) {
        if (!format.copiesStream()) {
            QTest::newRow(qPrintable(format.id)) << format.id;
        }
    }
}

// Frame 31 of 30 fps dropped, frame 32 flashes with the beep: made constant, the picture must
// not show it in frame 31's slot, a frame before its sound.
void CameraZooTest::showsTheFrameAfterAGapOnTime() {
    QFETCH(QString, id);
    TestMedia::ClipSpec clip = dropping("mp4");
    clip.width = 256;
    clip.height = 144;
    clip.flashAndBeepAt = 32.0 / 30 - 0.0001;
    QTemporaryDir folder;
    const QString input = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(input, clip));
    const QList<Job> jobs = CreateArgsList({input}, onlyFormat(id));

    const RunRecord record = runAsFrontEndsDo(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log));
    const TestMedia::FlashAndBeep played = TestMedia::flashAndBeep(jobs.first().output);
    QVERIFY2(played.flash > 0.0 && std::abs(played.flash - played.beep) <= 0.5 / 30,
             qPrintable(QString("flash %1 s, beep %2 s").arg(played.flash).arg(played.beep)));
}

void CameraZooTest::refusesAnAviCopyOfAVaryingRate_data() {
    QTest::addColumn<TestMedia::ClipSpec>("clip");
    QTest::addColumn<QString>("rate"); // as the reason gives it
    QTest::newRow("a phone's 59.94 fps stretch")
        << phone() << "29.97 fps, up to 59.94 in its fastest part";
    QTest::newRow("dropped frames") << dropping("mp4") << "30 fps with frames missing";
}

// An AVI runs at one rate: the frames of a faster part have no place in it, and the empty
// frames that fill gaps put the next picture a frame early in MLT. The job is not started, and
// its reason names the copy that keeps the clip's timing.
void CameraZooTest::refusesAnAviCopyOfAVaryingRate() {
    QFETCH(TestMedia::ClipSpec, clip);
    QFETCH(QString, rate);
    QTemporaryDir folder;
    const QString input = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(input, clip));
    const QList<Job> jobs = CreateArgsList({input}, onlyFormat("avi"));

    const RunRecord record = runAsFrontEndsDo(jobs);

    QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
    QVERIFY2(record.log.contains("an AVI runs at one frame rate, and this clip's varies (" + rate +
                                 "): copied, its pictures would play out of step with its sound. "
                                 "The MOV copy (--copy=mov) keeps each frame at its own time"),
             qPrintable(record.log));
    QVERIFY(!QFileInfo::exists(jobs.first().output));
}

QTEST_GUILESS_MAIN(CameraZooTest)
#include "CameraZooTest.moc"
