// The facts line a row shows under a clip's path, on plain values: what the prober told and
// what it did not (a picture without video, an unknown rate), a long recording's length, a log
// gamma that only the camera's sidecar names, and a recording in parts.
#include "checks/ClipFacts.h"

#include <QTest>

using namespace Reelprep;

Q_DECLARE_METATYPE(Reelprep::MediaInfo)
Q_DECLARE_METATYPE(Reelprep::CameraSidecar)

class ClipFactsTest : public QObject {
    Q_OBJECT

private slots:
    void saysWhatTheClipHolds_data();
    void saysWhatTheClipHolds();
};

namespace {

MediaInfo camcorderClip() {
    MediaInfo info;
    info.readable = true;
    info.hasVideo = true;
    info.hasAudio = true;
    info.videoCodec = QStringLiteral("h264");
    info.pixelFormat = QStringLiteral("yuv420p");
    info.width = 1920;
    info.height = 1080;
    info.frameRate = FrameRate(25, 1);
    info.audioTracks = {{QStringLiteral("aac"), 2}};
    info.durationSeconds = 12.4;
    info.sizeBytes = 48'000'000;
    return info;
}

} // namespace

void ClipFactsTest::saysWhatTheClipHolds_data() {
    QTest::addColumn<MediaInfo>("info");
    QTest::addColumn<qsizetype>("parts");
    QTest::addColumn<CameraSidecar>("sidecar");
    QTest::addColumn<QString>("line");

    const MediaInfo clip = camcorderClip();
    QTest::newRow("a camcorder's clip") << clip << qsizetype(1) << CameraSidecar{}
                                        << "0:12 \u00b7 1920x1080 \u00b7 25 fps \u00b7 H.264 8-bit "
                                           "\u00b7 1 audio track \u00b7 48 MB";

    MediaInfo long10Bit = clip;
    long10Bit.durationSeconds = 3723.0;
    long10Bit.videoCodec = QStringLiteral("hevc");
    long10Bit.pixelFormat = QStringLiteral("yuv422p10le");
    long10Bit.frameRate = FrameRate(30000, 1001);
    long10Bit.sizeBytes = 1'500'000'000;
    CameraSidecar slog;
    slog.gamma = QStringLiteral("s-log3-cine");
    QTest::newRow("an hour in S-Log3, three parts")
        << long10Bit << qsizetype(3) << slog
        << "1:02:03 \u00b7 1920x1080 \u00b7 29.97 fps \u00b7 H.265 10-bit \u00b7 log (s-log3-cine) "
           "\u00b7 1 audio track \u00b7 1.5 GB \u00b7 3 parts joined";

    MediaInfo sound;
    sound.readable = true;
    sound.hasAudio = true;
    sound.audioTracks = {{QStringLiteral("pcm_s24le"), 2}, {QStringLiteral("pcm_s24le"), 2}};
    sound.durationSeconds = 59.6;
    sound.sizeBytes = 900;
    QTest::newRow("sound alone, rate and size unknown to the picture")
        << sound << qsizetype(1) << CameraSidecar{}
        << "1:00 \u00b7 no video \u00b7 2 audio tracks \u00b7 900 bytes";
}

void ClipFactsTest::saysWhatTheClipHolds() {
    QFETCH(MediaInfo, info);
    QFETCH(qsizetype, parts);
    QFETCH(CameraSidecar, sidecar);
    QFETCH(QString, line);
    QCOMPARE(ClipFacts::line(info, parts, sidecar), line);
}

QTEST_APPLESS_MAIN(ClipFactsTest)
#include "ClipFactsTest.moc"
