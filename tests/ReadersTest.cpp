// Every format's output as the editors' own readers see it: MLT (melt, the engine of Kdenlive
// and Shotcut) renders it to its end and gives its frames, rate, shape, fields and channels;
// GStreamer (GNOME Videos, Pitivi) opens it or not and renders it; MediaInfo gives bit depth,
// colours, range, timecode, field order, rate mode, audio depth and recording date. What each
// output must show follows from the format table: what the format keeps, what GStreamer reads.
#include "JobTable.h"
#include "OutputFormat.h"
#include "OutputKinds.h"
#include "RunDefaults.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>

using namespace Reelprep;

namespace {

// What MLT makes of a file: its automatic profile and the producer's properties.
struct MeltView {
    qint64 length = 0; // frames
    QString rate;      // "30000/1001"
    double displayAspect = 0.0;
    bool progressive = true;
    // 0 also means "not seen yet": meltView takes the first non-zero count and then stops looking.
    int channels = 0;
};

} // namespace

class ReadersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readersShowWhatTheTableKeeps_data();
    void readersShowWhatTheTableKeeps();

private:
    bool m_melt = false;
    bool m_gstreamer = false;
    bool m_mediaInfo = false;
    // Filled by the first row that uses a clip, so melt reads each source once and not once per
    // format. This holds because all rows of a name share one ClipSpec.
    QHash<QString, MeltView> m_sources; // each zoo clip as MLT reads it, by name
};

namespace {

const QString RecordedAt = QStringLiteral("2024-05-01T10:20:30.000000Z");
const QString StartTimecode = QStringLiteral("01:00:00:00");

// The zoo: each clip carries the properties a camera gives that some format may not keep.
struct ZooClip {
    const char* name;
    TestMedia::ClipSpec shape;
    QString writtenRate{}; // the rate a transcode is written at; empty: the clip's
};

QList<ZooClip> zoo() {
    TestMedia::ClipSpec camera; // B-frames at 29.97, two microphones, timecode, date
    camera.exactRate = QStringLiteral("30000/1001");
    camera.bFrames = 2;
    camera.seconds = 1.2;
    camera.audioTracks = 2;
    camera.timecode = StartTimecode;
    camera.creationTime = RecordedAt;
    camera.flashAndBeepAt = 0.6;
    TestMedia::ClipSpec phone; // held upright, full range, B-frames at 25
    phone.width = 640;
    phone.height = 360;
    phone.bFrames = 2;
    phone.rotation = 90;
    phone.pixelFormat = QStringLiteral("yuvj420p");
    TestMedia::ClipSpec deep; // 10-bit HLG with 24-bit PCM
    deep.pixelFormat = QStringLiteral("yuv420p10le");
    deep.audioCodec = QStringLiteral("pcm_s24le");
    deep.container = QStringLiteral("mov");
    deep.hlg = true;
    deep.creationTime = RecordedAt;
    TestMedia::ClipSpec interlaced; // 1080i, top field first
    interlaced.container = QStringLiteral("mts");
    interlaced.interlaced = true;
    TestMedia::ClipSpec prores; // from a recorder: ProRes in a .mov
    prores.videoCodec = QStringLiteral("prores_ks");
    prores.pixelFormat = QStringLiteral("yuv422p10le");
    prores.container = QStringLiteral("mov");
    // A phone's variable rate: 29.97 fps with 6 s at 59.94 in the middle. One flash on a frame
    // only the fast part has, one after it, each 4 ms before its frame.
    TestMedia::ClipSpec varying;
    varying.exactRate = QStringLiteral("30000/1001");
    varying.seconds = 20;
    varying.fasterFrom = 7;
    varying.fasterTo = 13;
    varying.width = 256;
    varying.height = 144;
    varying.bFrames = 2;
    varying.flashAndBeepAt = 601 * 1001.0 / 60000 - 0.004;
    varying.moreFlashesAt = {960 * 1001.0 / 60000 - 0.004};
    // Frames dropped by a 30 fps camera, one in seven: the flashes come right after gaps.
    TestMedia::ClipSpec dropping;
    dropping.framesPerSecond = 30;
    dropping.seconds = 3;
    dropping.bFrames = 2;
    dropping.droppedFrames = true;
    dropping.flashAndBeepAt = 32.0 / 30 - 0.0001;
    dropping.moreFlashesAt = {60.0 / 30 - 0.0001};
    return {{"camera", camera},
            {"phone", phone},
            {"deep", deep},
            {"interlaced", interlaced},
            {"prores", prores},
            {"varying", varying, QStringLiteral("60000/1001")},
            {"dropping", dropping, QStringLiteral("30/1")}};
}

// A failed run gives an empty array even if something was printed, so half an answer is never
// parsed. The parsers below turn it into default values.
QByteArray outputOf(const QString& program, const QStringList& arguments) {
    QByteArray output;
    return TestMedia::runProgram(program, arguments, &output) == 0 ? output : QByteArray();
}

MeltView meltView(const QString& path) {
    QXmlStreamReader xml(outputOf(QStringLiteral("melt"), {path, "-consumer", "xml"}));
    MeltView view;
    // atEnd() is also true after a parse error, so empty or broken XML ends the loop and leaves
    // the remaining fields at their defaults.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"profile") {
            view.rate = attributes.value("frame_rate_num").toString() + '/' +
                        attributes.value("frame_rate_den").toString();
            view.displayAspect = attributes.value("display_aspect_num").toDouble() /
                                 attributes.value("display_aspect_den").toDouble();
            view.progressive = attributes.value("progressive") == u"1";
        } else if (xml.name() == u"property") {
            const QString name = attributes.value("name").toString();
            // Moves the reader on to the property's end tag, so the name has to be taken from the
            // attributes and not from the reader afterwards.
            const QString value = xml.readElementText();
            if (name == "length") {
                // A later length replaces an earlier one, unlike the channels below, where the
                // first non-zero count stays.
                view.length = value.toLongLong();
            } else if (name.endsWith(".codec.channels") && view.channels == 0) {
                view.channels = value.toInt();
            }
        }
    }
    return view;
}

// MLT renders the file to its end into raw video and PCM, as an editor plays it.
QString meltRender(const QString& path, const QString& folder) {
    QString rendered = folder + QStringLiteral("/rendered.nut");
    // An earlier render must not be mistaken for this one: if melt fails, no file is left and the
    // packet count becomes 0.
    QFile::remove(rendered);
    // The exit status is not looked at here; the caller judges the render by its frames. A
    // negative real_time stops MLT from dropping frames to keep pace, which would spoil that
    // count.
    TestMedia::runProgram(QStringLiteral("melt"),
                          {"-quiet", path, "-consumer", "avformat:" + rendered, "f=nut",
                           "vcodec=rawvideo", "acodec=pcm_s16le", "real_time=-1",
                           "terminate_on_pause=1"},
                          nullptr);
    return rendered;
}

// GStreamer renders the file to its end (decodebin, as its players open files) into raw video
// and PCM in Matroska, each buffer at the time GStreamer gives it.
QString gstreamerRender(const QString& path, const QString& folder) {
    QString rendered = folder + QStringLiteral("/gstreamer.mkv");
    QFile::remove(rendered);
    TestMedia::runProgram(QStringLiteral("gst-launch-1.0"),
                          {"-q",
                           "filesrc",
                           "location=" + path,
                           "!",
                           "decodebin",
                           "name=d",
                           "d.",
                           "!",
                           "queue",
                           "!",
                           "videoconvert",
                           "!",
                           "video/x-raw,format=I420",
                           "!",
                           "matroskamux",
                           "name=m",
                           "!",
                           "filesink",
                           "location=" + rendered,
                           "d.",
                           "!",
                           "queue",
                           "!",
                           "audioconvert",
                           "!",
                           "audio/x-raw,format=S16LE",
                           "!",
                           "m."},
                          nullptr);
    return rendered;
}

// Whether GStreamer finds a decoder for every stream of the file.
bool gstreamerOpens(const QString& path) {
    QByteArray report;
    TestMedia::runProgram(QStringLiteral("gst-discoverer-1.0"), {path}, &report);
    return report.contains("Properties:") && !report.contains("Missing plugins");
}

// Each flash of the rendered file shown with its beep (within half a frame at `rate`), later by
// `soundLate` seconds; the clip's flashes are all found.
QString stepProblem(const QString& rendered, const TestMedia::ClipSpec& clip, double rate,
                    double soundLate = 0.0) {
    const QList<TestMedia::FlashAndBeep> played = TestMedia::flashesAndBeeps(rendered);
    const qsizetype flashes = 1 + clip.moreFlashesAt.size();
    if (played.size() < flashes) {
        return QStringLiteral("%1 flashes and beeps found, not %2").arg(played.size()).arg(flashes);
    }
    for (qsizetype flash = 0; flash < flashes; ++flash) {
        const TestMedia::FlashAndBeep& pair = played.at(flash);
        if (pair.flash <= 0.0 || pair.beep <= 0.0 ||
            std::abs(pair.beep - pair.flash - soundLate) > 0.5 / rate) {
            return QStringLiteral("flash %1 s, beep %2 s (the sound %3 ms late expected)")
                .arg(pair.flash)
                .arg(pair.beep)
                .arg(soundLate * 1000.0);
        }
    }
    return {};
}

// How long the first video packet's picture is shown after it is decoded (B-frames).
double decodeDelay(const QString& path) {
    const QList<QByteArray> times =
        outputOf(QStringLiteral("ffprobe"),
                 {"-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1",
                  "-show_entries", "packet=pts_time,dts_time", "-of", "csv=p=0", path})
            .trimmed()
            .split(',');
    return times.size() == 2 ? std::max(0.0, times.at(0).toDouble() - times.at(1).toDouble()) : 0.0;
}

double rateValue(const QString& rate) {
    const QStringList parts = rate.split('/');
    return parts.value(0).toDouble() / (parts.size() > 1 ? parts.at(1).toDouble() : 1.0);
}

// Raw video has one packet per frame, so counting packets counts the rendered frames without
// decoding them. Output that is not a number gives 0.
qint64 videoPackets(const QString& path) {
    return QString::fromUtf8(
               outputOf(QStringLiteral("ffprobe"),
                        {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                         "stream=nb_read_packets", "-of", "csv=p=0", path}))
        .trimmed()
        .toLongLong();
}

// The timecode may sit on the video track or on one of its own, depending on the container, so all
// are searched. QHash has no fixed order: if two tracks carried different timecodes, either could
// be returned.
QString anyTimecode(const QHash<QString, QJsonObject>& tracks) {
    for (const QJsonObject& track : tracks) {
        if (track.contains("TimeCode_FirstFrame")) {
            return track.value("TimeCode_FirstFrame").toString();
        }
    }
    return {};
}

// Recorded_Date wins when both are there. With neither, the result is empty and counts as a date
// not kept.
QString recordedDate(const QJsonObject& general) {
    return general.value(general.contains("Recorded_Date") ? "Recorded_Date" : "Encoded_Date")
        .toString();
}

// The table's flag alone does not decide: an LQ output is expected to be progressive even if its
// row keeps the field order.
bool keepsFields(const OutputFormat& format) {
    return keeps(format.keeps, Keeps::FieldOrder) && format.kind != JobKind::LQ;
}

} // namespace

// Needed for a ClipSpec to travel through a test data column, and must stand at global scope,
// before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(TestMedia::ClipSpec)

void ReadersTest::initTestCase() {
    m_melt = !QStandardPaths::findExecutable("melt").isEmpty();
    m_mediaInfo = !QStandardPaths::findExecutable("mediainfo").isEmpty();
    m_gstreamer = !QStandardPaths::findExecutable("gst-launch-1.0").isEmpty() &&
                  !QStandardPaths::findExecutable("gst-discoverer-1.0").isEmpty();
    if (!m_gstreamer) {
        qInfo("gst-launch-1.0 or gst-discoverer-1.0 is not installed (Debian: apt-get install "
              "gstreamer1.0-tools gstreamer1.0-plugins-base-apps gstreamer1.0-libav "
              "gstreamer1.0-plugins-good gstreamer1.0-plugins-bad): GStreamer's reading is "
              "skipped");
    }
    if (!m_melt) {
        qInfo("melt is not installed (Debian: apt-get install melt): MLT's reading is skipped");
    }
    if (!m_mediaInfo) {
        qInfo("mediainfo is not installed (Debian: apt-get install mediainfo): MediaInfo's "
              "reading is skipped");
    }
}

void ReadersTest::readersShowWhatTheTableKeeps_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("clipName");
    QTest::addColumn<TestMedia::ClipSpec>("clip");
    QTest::addColumn<QString>("writtenRate");
    for (const ZooClip& clip : zoo()) {
        for (const OutputFormat& format : outputFormats()) {
            // The zoo's clips have no proxy of the camera's: that row would write its stand-in,
            // which has a row of its own.
            if (format.readsCameraProxy()) {
                continue;
            }
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(clip.name, format.id)))
                << format.id << QString(clip.name) << clip.shape << clip.writtenRate;
        }
    }
}

void ReadersTest::readersShowWhatTheTableKeeps() {
    QFETCH(QString, id);
    QFETCH(QString, clipName);
    QFETCH(TestMedia::ClipSpec, clip);
    QFETCH(QString, writtenRate);
    if (!m_melt && !m_mediaInfo && !m_gstreamer) {
        QSKIP("neither melt, GStreamer nor mediainfo is installed");
    }
    const OutputFormat& format = *findOutputFormat(id);
    QTemporaryDir folder;
    const QString input = folder.filePath("clip." + clip.container);
    QVERIFY(TestMedia::copyClip(input, clip));
    const QList<Job> jobs = CreateArgsList({input}, onlyFormat(id));
    // As both front ends run: with the probe helper.
    RunSettings settings;
    settings.probeHelperProgram = RunDefaults::probeHelper();
    const RunRecord record = runToEnd(jobs, settings);
    const bool fasterParts = clip.fasterTo > clip.fasterFrom;
    const bool varies = fasterParts || clip.droppedFrames;
    if (format.copiesStream() && format.inAvi() && varies) {
        // An AVI runs at one rate: not written, and the reason names the copy that keeps it.
        QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
        QVERIFY2(record.log.contains("The MOV copy (--copy=mov) keeps each frame"),
                 qPrintable(record.log.right(600)));
        QVERIFY(!QFileInfo::exists(jobs.first().output));
        return;
    }
    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(600)));
    const QString output = jobs.first().output;
    const QString sourceCodec = TestMedia::videoStream(input).value("codec_name").toString();
    // A transcode of a variable-rate clip is written at the rate of its fastest part.
    const bool madeConstant = !writtenRate.isEmpty() && !format.copiesStream();
    // The output's rate as ffprobe states it: a variable-rate copy's is the clip's.
    const QString rate = TestMedia::videoStream(output).value("r_frame_rate").toString();
    // Matroska's millisecond times state 59.94 fps as 19001/317.
    QVERIFY2(!madeConstant || std::abs(rateValue(rate) / rateValue(writtenRate) - 1.0) < 1e-3,
             qPrintable(rate));
    // The AVI copy of a clip with B-frames: its sound starts where MLT shows its first picture,
    // a frame or two in; GStreamer shows that picture at once. The note says so.
    const double pictureDelay = format.copiesStream() && format.inAvi() ? decodeDelay(input) : 0.0;
    const bool delaysSound = pictureDelay > 0.0;
    const QString lostNote = record.results.first().lostNote;
    QCOMPARE(lostNote.contains("Readers disagree on when this AVI's picture starts; the MOV copy "
                               "is in step in every reader"),
             delaysSound);

    if (m_melt) {
        if (!m_sources.contains(clipName)) {
            m_sources.insert(clipName, meltView(input));
        }
        const MeltView source = m_sources.value(clipName);
        const MeltView read = meltView(output);
        // MLT takes the rate of a variable-rate clip (and of its copies) for its frames over
        // their seconds (39 fps for the phone's); it counts an MPEG-1 proxy's frames, which no
        // index lists, from its duration and bit rate.
        // An AVI runs at the rate it was given: the clip's own.
        const QString aviRate = TestMedia::videoStream(input).value("r_frame_rate").toString();
        const QString shownRate = madeConstant                              ? writtenRate
                                  : format.copiesStream() && format.inAvi() ? aviRate
                                                                            : source.rate;
        const double faster = rateValue(shownRate) / rateValue(source.rate);
        const double slack =
            format.writtenCodec == "mpeg1video" ? 0.005 * double(read.length) : 1.0;
        QVERIFY2(std::abs(double(read.length) - double(source.length) * faster) <= slack + faster,
                 qPrintable(QStringLiteral("%1 frames from %2 at %3")
                                .arg(read.length)
                                .arg(source.length)
                                .arg(source.rate)));
        const QString rendered = meltRender(output, folder.path());
        QCOMPARE(videoPackets(rendered), read.length);
        QCOMPARE(read.rate, shownRate);
        // A copy that cannot keep a turn shows the frame as stored: on its side.
        const bool showsStored =
            format.copiesStream() && clip.rotation != 0 && !keeps(format.keeps, Keeps::Rotation);
        const double aspect = showsStored ? double(clip.width) / clip.height : source.displayAspect;
        // MPEG-1 flags 16:9 at CIF with its own pixel shape, 2 % off.
        QVERIFY2(
            std::abs(read.displayAspect / aspect - 1.0) <= 0.03,
            qPrintable(QStringLiteral("aspect %1, not %2").arg(read.displayAspect).arg(aspect)));
        QCOMPARE(read.progressive, !(clip.interlaced && keepsFields(format)));
        QCOMPARE(read.channels, source.channels);
        if (clip.flashAndBeepAt > 0.0) {
            // MLT plays a variable-rate copy at its average rate: a picture up to a frame early,
            // as the copy's note says.
            const double frameShare = varies && format.copiesStream() ? 0.5 : 1.0;
            const QString problem = stepProblem(rendered, clip, frameShare * rateValue(read.rate));
            QVERIFY2(problem.isEmpty(), qPrintable("MLT: " + problem));
        }
    }

    if (m_gstreamer) {
        const QString codec = format.copiesStream() ? sourceCodec : format.writtenCodec;
        const bool opens = gstreamerOpens(output);
        QVERIFY2(opens == readByGStreamer(format, codec), qPrintable(codec));
        QCOMPARE(lostNote.contains("GStreamer (GNOME Videos, Pitivi) cannot decode"),
                 format.copiesStream() && !opens);
        if (opens && clip.flashAndBeepAt > 0.0) {
            const QString problem = stepProblem(gstreamerRender(output, folder.path()), clip,
                                                rateValue(rate), pictureDelay);
            QVERIFY2(problem.isEmpty(), qPrintable("GStreamer: " + problem));
        }
    }

    if (m_mediaInfo) {
        const QHash<QString, QJsonObject> tracks = TestMedia::mediaInfoTracks(output);
        const QJsonObject video = tracks.value("Video");
        const int sourceDepth = clip.pixelFormat.contains("10") ? 10 : 8;
        // ProRes states no depth.
        if (video.contains("BitDepth")) {
            const int depth = video.value("BitDepth").toString().toInt();
            const bool deep = keeps(format.keeps, Keeps::DeepColour) && format.kind != JobKind::LQ;
            QVERIFY2(deep ? depth >= sourceDepth : depth == 8, qPrintable(QString::number(depth)));
        }
        if (clip.hlg) {
            const bool kept = keeps(format.keeps, Keeps::ColourSpace);
            QCOMPARE(video.value("transfer_characteristics").toString() == "HLG", kept);
            QCOMPARE(video.value("colour_primaries").toString() == "BT.2020", kept);
            QCOMPARE(video.value("matrix_coefficients").toString() == "BT.2020 non-constant", kept);
        }
        if (clip.pixelFormat == "yuvj420p") {
            // A copy keeps the full range and says so; a transcode is converted to the usual one.
            QCOMPARE(video.value("colour_range").toString() == "Full", format.copiesStream());
        }
        const QString timecode = anyTimecode(tracks);
        if (!clip.timecode.isEmpty()) {
            QCOMPARE(timecode == clip.timecode, keeps(format.keeps, Keeps::Timecode));
        } else {
            QVERIFY2(timecode.isEmpty() || timecode == "00:00:00:00", qPrintable(timecode));
        }
        if (clip.interlaced && keepsFields(format)) {
            QCOMPARE(video.value("ScanOrder").toString(), QStringLiteral("TFF"));
        }
        if (fasterParts) {
            // The copy keeps each frame's own time; a transcode is made constant.
            // AVI states no mode: its rate is constant.
            QCOMPARE(video.value("FrameRate_Mode").toString() == "VFR", format.copiesStream());
        }
        const QJsonObject audio = tracks.value("Audio");
        if (format.audio == AudioCodec::PcmAsSource) {
            QCOMPARE(audio.value("BitDepth").toString(),
                     clip.audioCodec == "pcm_s24le" ? QStringLiteral("24") : QStringLiteral("16"));
        }
        if (!clip.creationTime.isEmpty()) {
            QCOMPARE(recordedDate(tracks.value("General")).startsWith("2024-05-01 10:20:30"),
                     keeps(format.keeps, Keeps::RecordingDate));
        }
    }
}

QTEST_GUILESS_MAIN(ReadersTest)
#include "ReadersTest.moc"
