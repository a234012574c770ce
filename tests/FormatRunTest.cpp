// Each edit and proxy format through the real engine and the real ffmpeg, from an 8-bit H.264
// clip with AAC and from a 10-bit one with 24-bit PCM: what ffprobe finds in the output, and
// that ffmpeg decodes it end to end without an error.
#include "JobTable.h"
#include "OutputFormat.h"
#include "OutputKinds.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Reelprep;

class FormatRunTest : public QObject {
    Q_OBJECT

private slots:
    void writesEachFormat_data();
    void writesEachFormat();
    void keepsEveryAudioTrack_data();
    void keepsEveryAudioTrack();
    void turnsPortraitClipsUpright_data();
    void turnsPortraitClipsUpright();
    void copiesFromOtherContainers_data();
    void copiesFromOtherContainers();
    void keepsTrimmedClipsOutputs_data();
    void keepsTrimmedClipsOutputs();
    void keepsPictureAndSoundInStep_data();
    void keepsPictureAndSoundInStep();
    void proxyKeepsColours_data();
    void proxyKeepsColours();
    void keepsRecordingDate_data();
    void keepsRecordingDate();
    void proxyKeepsStartTimecode();
};

namespace {

TestMedia::ClipSpec eightBit() {
    TestMedia::ClipSpec clip;
    clip.exactRate = "30000/1001";
    return clip;
}

TestMedia::ClipSpec tenBit() {
    TestMedia::ClipSpec clip;
    clip.pixelFormat = "yuv420p10le";
    clip.audioCodec = "pcm_s24le";
    clip.container = "mov";
    return clip;
}

TestMedia::ClipSpec large() {
    TestMedia::ClipSpec clip;
    clip.width = 1280;
    clip.height = 720;
    return clip;
}

QString formatName(const QString& path) {
    QByteArray output;
    TestMedia::runProgram(
        "ffprobe",
        {"-v", "error", "-show_entries", "format=format_name", "-of", "default=nw=1:nk=1", path},
        &output);
    return QString::fromUtf8(output).trimmed();
}

// ffmpeg reads every frame and says nothing at the "error" level.
QString decodeErrors(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        return "ffmpeg failed";
    }
    return QString::fromUtf8(ffmpeg.readAllStandardError());
}

// The job that writes `input` in the format `id`.
QList<Job> jobsInFormat(const QString& id, const QString& input) {
    return CreateArgsList({input}, onlyFormat(id));
}

} // namespace

Q_DECLARE_METATYPE(TestMedia::ClipSpec)

void FormatRunTest::writesEachFormat_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<TestMedia::ClipSpec>("clip");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("audioCodec");
    // The fourcc editors tell the codec's profile by; empty: not looked at.
    QTest::addColumn<QString>("fourcc");

    const QSize small(320, 180);
    const QString mov = "mov,mp4,m4a,3gp,3g2,mj2";
    QTest::newRow("DNxHR HQ, 8-bit") << "dnxhr" << eightBit() << "dnxhd"
                                     << "DNXHR HQ"
                                     << "yuv422p" << small << mov << "pcm_s16le"
                                     << "AVdh";
    QTest::newRow("DNxHR HQX, 10-bit") << "dnxhr" << tenBit() << "dnxhd"
                                       << "DNXHR HQX"
                                       << "yuv422p10le" << small << mov << "pcm_s24le"
                                       << "AVdh";
    QTest::newRow("ProRes 422 HQ, 8-bit") << "prores" << eightBit() << "prores"
                                          << "HQ"
                                          << "yuv422p10le" << small << mov << "pcm_s16le"
                                          << "apch";
    QTest::newRow("ProRes 422 HQ, 10-bit") << "prores" << tenBit() << "prores"
                                           << "HQ"
                                           << "yuv422p10le" << small << mov << "pcm_s24le"
                                           << "apch";
    QTest::newRow("FFV1, 8-bit") << "ffv1" << eightBit() << "ffv1"
                                 << ""
                                 << "yuv420p" << small << "matroska,webm"
                                 << "pcm_s16le"
                                 << "";
    QTest::newRow("FFV1, 10-bit") << "ffv1" << tenBit() << "ffv1"
                                  << ""
                                  << "yuv420p10le" << small << "matroska,webm"
                                  << "pcm_s24le"
                                  << "";
    QTest::newRow("FFVHuff, 10-bit") << "ffvhuff" << tenBit() << "ffvhuff"
                                     << ""
                                     << "yuv420p10le" << small << "avi"
                                     << "pcm_s24le"
                                     << "";
    QTest::newRow("DNxHR LB proxy of 720p") << "dnxhr-lb" << large() << "dnxhd"
                                            << "DNXHR LB"
                                            << "yuv422p" << QSize(960, 540) << mov << "pcm_s16le"
                                            << "AVdh";
    QTest::newRow("DNxHR LB proxy, never larger") << "dnxhr-lb" << eightBit() << "dnxhd"
                                                  << "DNXHR LB"
                                                  << "yuv422p" << small << mov << "pcm_s16le"
                                                  << "AVdh";
    QTest::newRow("ProRes Proxy of 720p") << "prores-proxy" << large() << "prores"
                                          << "Proxy"
                                          << "yuv422p10le" << QSize(960, 540) << mov << "pcm_s16le"
                                          << "apco";
}

void FormatRunTest::writesEachFormat() {
    QFETCH(QString, id);
    QFETCH(TestMedia::ClipSpec, clip);
    QTemporaryDir folder;
    const QString input = folder.filePath("clip." + clip.container);
    QVERIFY(TestMedia::copyClip(input, clip));
    const QList<Job> ofFormat = jobsInFormat(id, input);

    const RunRecord record = runToEnd(ofFormat);

    QVERIFY(record.finished);
    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log));
    const QString output = ofFormat.first().output;
    const QJsonObject video = TestMedia::videoStream(output);
    QTEST(video.value("codec_name").toString(), "codec");
    QTEST(video.value("profile").toString().replace("unknown", ""), "profile");
    QTEST(video.value("pix_fmt").toString(), "pixelFormat");
    QTEST(QSize(video.value("width").toInt(), video.value("height").toInt()), "size");
    QCOMPARE(video.value("r_frame_rate").toString(),
             clip.exactRate.isEmpty() ? QString::number(clip.framesPerSecond) + "/1"
                                      : clip.exactRate);
    QTEST(formatName(output), "container");
    QTEST(TestMedia::audioStream(output).value("codec_name").toString(), "audioCodec");
    QFETCH(QString, fourcc);
    if (!fourcc.isEmpty()) {
        QCOMPARE(video.value("codec_tag_string").toString(), fourcc);
    }
    QCOMPARE(decodeErrors(output), QString());
}

void FormatRunTest::keepsEveryAudioTrack_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("audioCodec");

    QTest::newRow("plain copy") << "avi"
                                << "pcm_s16le";
    QTest::newRow("DNxHR") << "dnxhr"
                           << "pcm_s16le";
    QTest::newRow("MPEG-1 proxy") << "mpeg1"
                                  << "mp2";
}

// A second microphone on track 2 reaches every output, and the check counts the tracks.
void FormatRunTest::keepsEveryAudioTrack() {
    QFETCH(QString, id);
    TestMedia::ClipSpec clip;
    clip.audioTracks = 2;
    QTemporaryDir folder;
    const QString input = folder.filePath("two microphones.mp4");
    QVERIFY(TestMedia::copyClip(input, clip));
    const QList<Job> jobs = jobsInFormat(id, input);

    const RunRecord record = runToEnd(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log));
    QByteArray streams;
    TestMedia::runProgram("ffprobe",
                          {"-v", "error", "-select_streams", "a", "-show_entries",
                           "stream=codec_name", "-of", "csv=p=0", jobs.first().output},
                          &streams);
    QFETCH(QString, audioCodec);
    QCOMPARE(QString::fromUtf8(streams).split('\n', Qt::SkipEmptyParts),
             QStringList({audioCodec, audioCodec}));
}

void FormatRunTest::turnsPortraitClipsUpright_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("turn");   // the quarter turn the output asks readers for, in degrees
    QTest::addColumn<bool>("noted"); // the log says the copy shows on its side

    QTest::newRow("the AVI copy cannot turn it") << "avi" << QSize(640, 360) << 0 << true;
    QTest::newRow("the MOV copy keeps the turn") << "mov" << QSize(640, 360) << 90 << false;
    QTest::newRow("DNxHR") << "dnxhr" << QSize(360, 640) << 0 << false;
    QTest::newRow("FFV1") << "ffv1" << QSize(360, 640) << 0 << false;
    // MPEG-1 cannot flag a 9:16 shape at CIF: square pixels, 352 on the long side.
    QTest::newRow("MPEG-1 proxy") << "mpeg1" << QSize(198, 352) << 0 << false;
}

// A phone held upright records a landscape frame with a quarter turn to apply.
void FormatRunTest::turnsPortraitClipsUpright() {
    QFETCH(QString, id);
    TestMedia::ClipSpec clip;
    clip.width = 640;
    clip.height = 360;
    clip.rotation = 90;
    QTemporaryDir folder;
    const QString input = folder.filePath("phone.mp4");
    QVERIFY(TestMedia::copyClip(input, clip));
    const QList<Job> jobs = jobsInFormat(id, input);

    const RunRecord record = runToEnd(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log));
    const QJsonObject video = TestMedia::videoStream(jobs.first().output);
    QTEST(QSize(video.value("width").toInt(), video.value("height").toInt()), "size");
    const QJsonArray sideData = video.value("side_data_list").toArray();
    QTEST(sideData.isEmpty() ? 0 : std::abs(sideData.first().toObject().value("rotation").toInt()),
          "turn");
    QTEST(record.log.contains("rotation (90 degrees, so editors show it on its side"), "noted");
}

// H.264 from Matroska needs its start codes for AVI; HEVC from Matroska reads back as raw video
// in an AVI whatever is done, so it is refused with the formats that keep it.
void FormatRunTest::copiesFromOtherContainers_data() {
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("copied");  // the codec in the AVI
    QTest::addColumn<QString>("refusal"); // empty: done

    QTest::newRow("H.264 in QuickTime") << "mov"
                                        << "libx264"
                                        << "h264"
                                        << "";
    QTest::newRow("H.264 in Matroska") << "mkv"
                                       << "libx264"
                                       << "h264"
                                       << "";
    QTest::newRow("H.264 in MPEG-TS (AVCHD)") << "mts"
                                              << "libx264"
                                              << "h264"
                                              << "";
    QTest::newRow("HEVC in MP4") << "mp4"
                                 << "libx265"
                                 << "hevc"
                                 << "";
    QTest::newRow("HEVC in Matroska")
        << "mkv"
        << "libx265"
        << ""
        << "an AVI cannot hold HEVC video from a Matroska file readably; an HQ format (dnxhr, "
           "prores or ffv1) keeps this clip; ffmpeg was not started";
}

void FormatRunTest::copiesFromOtherContainers() {
    QFETCH(QString, container);
    QFETCH(QString, videoCodec);
    QFETCH(QString, refusal);
    TestMedia::ClipSpec clip;
    clip.container = container;
    clip.videoCodec = videoCodec;
    QTemporaryDir folder;
    const QString input = folder.filePath("clip." + container);
    QVERIFY(TestMedia::copyClip(input, clip));

    const RunRecord record = runToEnd(CreateArgsList({input}, onlyKind(JobKind::Plain)));

    QVERIFY(record.finished);
    QCOMPARE(record.results.first().reason, refusal);
    QTEST(TestMedia::videoStream(folder.filePath("clip.avi")).value("codec_name").toString(),
          "copied");
}

QTEST_GUILESS_MAIN(FormatRunTest)
#include "FormatRunTest.moc"

// Cut without re-encoding, a clip with B-frames shows pictures past the duration its index
// states; every transcode keeps them, and its check judges it by the pictures' span.
void FormatRunTest::keepsTrimmedClipsOutputs_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<TestMedia::ClipSpec>("clip");
    for (const OutputFormat& format : outputFormats()) {
        if (format.copiesStream()) {
            continue;
        }
        for (const QString& rate : {QStringLiteral("25"), QStringLiteral("30000/1001")}) {
            TestMedia::ClipSpec trimmed;
            trimmed.exactRate = rate;
            trimmed.bFrames = 3;
            trimmed.seconds = 4.0;
            trimmed.trimmedTo = rate == QStringLiteral("25") ? 2.5 : 2.0;
            QTest::newRow(qPrintable(format.id + QStringLiteral(" at ") + rate))
                << format.id << trimmed;
        }
    }
}

void FormatRunTest::keepsTrimmedClipsOutputs() {
    QFETCH(QString, id);
    QFETCH(TestMedia::ClipSpec, clip);
    QTemporaryDir folder;
    const QString input = folder.filePath("trimmed.mp4");
    QVERIFY(TestMedia::copyClip(input, clip));
    const QList<Job> ofFormat = jobsInFormat(id, input);

    const RunRecord record = runToEnd(ofFormat);

    QVERIFY(record.finished);
    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(600)));
    QVERIFY(QFileInfo::exists(ofFormat.first().output));
}

// A white frame and a beep made together at 1 s come out together, within half a frame, in
// every format: a copy into AVI (no edit list) of a clip with B-frames starts its sound late by
// as much as its picture.
void FormatRunTest::keepsPictureAndSoundInStep_data() {
    QTest::addColumn<QString>("id");
    for (const OutputFormat& format : outputFormats()) {
        QTest::newRow(qPrintable(format.id)) << format.id;
    }
}

void FormatRunTest::keepsPictureAndSoundInStep() {
    QFETCH(QString, id);
    TestMedia::ClipSpec clip;
    clip.exactRate = "30000/1001";
    clip.bFrames = 2;
    clip.seconds = 3.0;
    clip.flashAndBeepAt = 1.0;
    QTemporaryDir folder;
    const QString input = folder.filePath("flash.mp4");
    QVERIFY(TestMedia::copyClip(input, clip));
    const TestMedia::FlashAndBeep source = TestMedia::flashAndBeep(input);
    QVERIFY(source.flash > 0.9 && source.beep > 0.9);
    const QList<Job> jobs = jobsInFormat(id, input);

    const RunRecord record = runToEnd(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(600)));
    const TestMedia::FlashAndBeep output = TestMedia::flashAndBeep(jobs.first().output);
    const double halfFrame = 0.5 * 1001.0 / 30000.0;
    QVERIFY2(
        output.flash > 0.9 && std::abs(output.flash - output.beep) <= halfFrame,
        qPrintable(QStringLiteral("flash %1 s, beep %2 s").arg(output.flash).arg(output.beep)));
}

// An HD clip's colours (BT.709) come back from the MPEG-1 proxy, which every reader decodes as
// BT.601, within 3 levels: in the CIF frame flagged 16:9 and in the square-pixel one.
void FormatRunTest::proxyKeepsColours_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("colour");
    QTest::newRow("red, 16:9") << QSize(640, 360) << "0xFE0000";
    QTest::newRow("cyan, 16:9") << QSize(640, 360) << "0x19E4EE";
    QTest::newRow("red, 4:3") << QSize(640, 480) << "0xFE0000";
}

void FormatRunTest::proxyKeepsColours() {
    QFETCH(QSize, size);
    QFETCH(QString, colour);
    TestMedia::ClipSpec clip;
    clip.width = size.width();
    clip.height = size.height();
    clip.solidColour = colour;
    QTemporaryDir folder;
    const QString input = folder.filePath("bars.mp4");
    QVERIFY(TestMedia::copyClip(input, clip));
    const QList<Job> jobs = jobsInFormat(QStringLiteral("mpeg1"), input);

    const RunRecord record = runToEnd(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(600)));
    const QStringList source = TestMedia::middleColour(input).split(',');
    const QStringList read = TestMedia::middleColour(jobs.first().output).split(',');
    QCOMPARE(read.size(), 3);
    QCOMPARE(source.size(), 3);
    for (qsizetype channel = 0; channel < 3; ++channel) {
        QVERIFY2(std::abs(read.at(channel).toInt() - source.at(channel).toInt()) <= 3,
                 qPrintable(read.join(',') + " from " + source.join(',')));
    }
}

// Editors sort by the recording date: each output carries the clip's where its container can
// (AVI as its "date"), says so where it cannot, and takes the clip's modification time.
void FormatRunTest::keepsRecordingDate_data() {
    QTest::addColumn<QString>("id");
    for (const OutputFormat& format : outputFormats()) {
        QTest::newRow(qPrintable(format.id)) << format.id;
    }
}

void FormatRunTest::keepsRecordingDate() {
    QFETCH(QString, id);
    TestMedia::ClipSpec clip;
    clip.creationTime = "2024-05-01T10:20:30.000000Z";
    QTemporaryDir folder;
    const QString input = folder.filePath("recorded.mp4");
    QVERIFY(TestMedia::copyClip(input, clip));
    const QDateTime recorded = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 31), QTimeZone::utc());
    QFile file(input);
    QVERIFY(file.open(QIODevice::ReadOnly) &&
            file.setFileTime(recorded, QFileDevice::FileModificationTime));
    file.close();
    const QList<Job> jobs = jobsInFormat(id, input);

    const RunRecord record = runToEnd(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(600)));
    const QString output = jobs.first().output;
    QCOMPARE(QFileInfo(output).lastModified(), recorded);
    const QJsonObject tags = TestMedia::formatTags(output);
    const OutputFormat& format = *findOutputFormat(id);
    if (keeps(format.keeps, Keeps::RecordingDate)) {
        const QString date =
            tags.value(format.extension == "avi" ? "date" : "creation_time").toString();
        QCOMPARE(date, clip.creationTime);
    } else {
        QVERIFY2(record.results.first().lostNote.contains("recording date (" + clip.creationTime),
                 qPrintable(record.results.first().lostNote));
    }
}

// The MPEG-1 proxy's GOP headers carry the clip's start timecode, as MediaInfo reads it.
void FormatRunTest::proxyKeepsStartTimecode() {
    if (QStandardPaths::findExecutable("mediainfo").isEmpty()) {
        QSKIP("mediainfo is not installed (Debian: apt-get install mediainfo)");
    }
    TestMedia::ClipSpec clip;
    clip.timecode = "01:00:00:00";
    QTemporaryDir folder;
    const QString input = folder.filePath("recorder.mp4");
    QVERIFY(TestMedia::copyClip(input, clip));
    const QList<Job> jobs = jobsInFormat(QStringLiteral("mpeg1"), input);

    const RunRecord record = runToEnd(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(600)));
    QByteArray timecode;
    QCOMPARE(TestMedia::runProgram("mediainfo",
                                   {"--Inform=Video;%TimeCode_FirstFrame%", jobs.first().output},
                                   &timecode),
             0);
    QCOMPARE(QString::fromUtf8(timecode).trimmed(), QString("01:00:00:00"));
}
