// Every format's output as the editors' own readers see it: MLT (melt, the engine of Kdenlive
// and Shotcut) renders it to its end and gives its frames, rate, shape, fields and channels;
// MediaInfo gives bit depth, colours, range, timecode, field order, audio depth and recording
// date. What each output must show follows from the format table: what the format keeps.
#include "JobTable.h"
#include "OutputFormat.h"
#include "OutputKinds.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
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
    bool m_mediaInfo = false;
    QHash<QString, MeltView> m_sources; // each zoo clip as MLT reads it, by name
};

namespace {

const QString RecordedAt = QStringLiteral("2024-05-01T10:20:30.000000Z");
const QString StartTimecode = QStringLiteral("01:00:00:00");

// The zoo: each clip carries the properties a camera gives that some format may not keep.
struct ZooClip {
    const char* name;
    TestMedia::ClipSpec shape;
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
    return {{"camera", camera}, {"phone", phone}, {"deep", deep}, {"interlaced", interlaced}};
}

QByteArray outputOf(const QString& program, const QStringList& arguments) {
    QByteArray output;
    return TestMedia::runProgram(program, arguments, &output) == 0 ? output : QByteArray();
}

MeltView meltView(const QString& path) {
    QXmlStreamReader xml(outputOf(QStringLiteral("melt"), {path, "-consumer", "xml"}));
    MeltView view;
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
            const QString value = xml.readElementText();
            if (name == "length") {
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
    QFile::remove(rendered);
    TestMedia::runProgram(QStringLiteral("melt"),
                          {"-quiet", path, "-consumer", "avformat:" + rendered, "f=nut",
                           "vcodec=rawvideo", "acodec=pcm_s16le", "real_time=-1",
                           "terminate_on_pause=1"},
                          nullptr);
    return rendered;
}

qint64 videoPackets(const QString& path) {
    return QString::fromUtf8(
               outputOf(QStringLiteral("ffprobe"),
                        {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                         "stream=nb_read_packets", "-of", "csv=p=0", path}))
        .trimmed()
        .toLongLong();
}

// MediaInfo's tracks by type ("General", "Video", "Audio", "Other"), the first of each.
QHash<QString, QJsonObject> mediaInfoTracks(const QString& path) {
    const QJsonArray tracks =
        QJsonDocument::fromJson(outputOf(QStringLiteral("mediainfo"), {"--Output=JSON", path}))
            .object()
            .value("media")
            .toObject()
            .value("track")
            .toArray();
    QHash<QString, QJsonObject> byType;
    for (const auto& track : tracks) {
        const QString type = track.toObject().value("@type").toString();
        if (!byType.contains(type)) {
            byType.insert(type, track.toObject());
        }
    }
    return byType;
}

QString anyTimecode(const QHash<QString, QJsonObject>& tracks) {
    for (const QJsonObject& track : tracks) {
        if (track.contains("TimeCode_FirstFrame")) {
            return track.value("TimeCode_FirstFrame").toString();
        }
    }
    return {};
}

QString recordedDate(const QJsonObject& general) {
    return general.value(general.contains("Recorded_Date") ? "Recorded_Date" : "Encoded_Date")
        .toString();
}

bool keepsFields(const OutputFormat& format) {
    return keeps(format.keeps, Keeps::FieldOrder) && format.kind != JobKind::LQ;
}

} // namespace

Q_DECLARE_METATYPE(TestMedia::ClipSpec)

void ReadersTest::initTestCase() {
    m_melt = !QStandardPaths::findExecutable("melt").isEmpty();
    m_mediaInfo = !QStandardPaths::findExecutable("mediainfo").isEmpty();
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
    for (const ZooClip& clip : zoo()) {
        for (const OutputFormat& format : outputFormats()) {
            // The zoo's clips have no proxy of the camera's: that row would write its stand-in,
            // which has a row of its own.
            if (format.readsCameraProxy()) {
                continue;
            }
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(clip.name, format.id)))
                << format.id << QString(clip.name) << clip.shape;
        }
    }
}

void ReadersTest::readersShowWhatTheTableKeeps() {
    QFETCH(QString, id);
    QFETCH(QString, clipName);
    QFETCH(TestMedia::ClipSpec, clip);
    if (!m_melt && !m_mediaInfo) {
        QSKIP("neither melt nor mediainfo is installed");
    }
    const OutputFormat& format = *findOutputFormat(id);
    QTemporaryDir folder;
    const QString input = folder.filePath("clip." + clip.container);
    QVERIFY(TestMedia::copyClip(input, clip));
    const QList<Job> jobs = CreateArgsList({input}, onlyFormat(id));
    const RunRecord record = runToEnd(jobs);
    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(600)));
    const QString output = jobs.first().output;

    if (m_melt) {
        if (!m_sources.contains(clipName)) {
            m_sources.insert(clipName, meltView(input));
        }
        const MeltView source = m_sources.value(clipName);
        const MeltView read = meltView(output);
        QVERIFY2(
            std::abs(read.length - source.length) <= 1,
            qPrintable(QStringLiteral("%1 frames from %2").arg(read.length).arg(source.length)));
        const QString rendered = meltRender(output, folder.path());
        QCOMPARE(videoPackets(rendered), read.length);
        QCOMPARE(read.rate, source.rate);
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
            const TestMedia::FlashAndBeep played = TestMedia::flashAndBeep(rendered);
            QVERIFY2(
                played.flash > 0.0 &&
                    std::abs(played.flash - played.beep) <= 0.5 * 1001.0 / 30000.0,
                qPrintable(
                    QStringLiteral("flash %1 s, beep %2 s").arg(played.flash).arg(played.beep)));
        }
    }

    if (m_mediaInfo) {
        const QHash<QString, QJsonObject> tracks = mediaInfoTracks(output);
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
