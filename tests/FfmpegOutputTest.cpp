// Reading ffmpeg's standard error: progress from its Duration and time= fields, the lines
// that report damaged input, and the line a failure is put down to. Recorded ffmpeg output (bare
// CRs between progress lines) where ffmpeg shows the case; single lines in ffmpeg's format where it
// cannot be made to.
#include "ffmpeg/DecodeWarnings.h"
#include "ffmpeg/InputReadFailure.h"
#include "ffmpeg/LastErrorLine.h"
#include "ffmpeg/LineSplitter.h"
#include "ffmpeg/ProgressParser.h"

#include <QFile>
#include <QTest>
#include <optional>

using namespace Reelprep;

class FfmpegOutputTest : public QObject {
    Q_OBJECT

private slots:
    void followsProgress_data();
    void followsProgress();
    void countsFramesWritten_data();
    void countsFramesWritten();
    void readsClockTimes_data();
    void readsClockTimes();
    void tellsFailedReadsOfTheInput_data();
    void tellsFailedReadsOfTheInput();
    void saysWhereTheReadFailed_data();
    void saysWhereTheReadFailed();
    void countsDamageReports_data();
    void countsDamageReports();
    void tellsDamageFromNotices_data();
    void tellsDamageFromNotices();
    void picksTheLineAFailureIsPutDownTo_data();
    void picksTheLineAFailureIsPutDownTo();
};

namespace {

QByteArray recording(const QString& name) {
    QFile file(QStringLiteral(REELPREP_TEST_DATA "/ffmpeg/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing recording %s", qPrintable(name));
    }
    return file.readAll();
}

// The lines as the runner sees them: split at LF, CR or CRLF.
QStringList linesOf(const QByteArray& text) {
    LineSplitter splitter;
    return splitter.feed(QString::fromUtf8(text)) + splitter.finish();
}

} // namespace

void FfmpegOutputTest::followsProgress_data() {
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QList<int>>("percents");

    QTest::newRow("HQ run, progress lines ending in bare CRs")
        << recording("hq-8s.txt") << QList<int>{1, 39, 82, 100};
    QTest::newRow("Duration: N/A gives no progress")
        << recording("duration-na.txt") << QList<int>{};
    QTest::newRow("input of more than ten hours")
        << recording("eleven-hours.txt") << QList<int>{0, 99};
    QTest::newRow("negative time is ignored") << recording("negative-time.txt") << QList<int>{0};
    QTest::newRow("time=N/A is ignored")
        << QByteArray("  Duration: 00:00:10.00, start: 0.000000, bitrate: 215 kb/s\n"
                      "frame=    0 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A\r"
                      "frame=   50 fps=0.0 q=0.0 size=     100kB time=00:00:02.50 bitrate=N/A\r")
        << QList<int>{25};
    QTest::newRow("hundreds of hours")
        << QByteArray("  Duration: 123:00:00.00, start: 0.000000, bitrate: 1 kb/s\n"
                      "frame=    9 fps=0.0 q=0.0 size=   1kB time=61:30:00.00 bitrate=N/A\r")
        << QList<int>{50};
    QTest::newRow("only the input's Duration counts; a name holding time= is no position")
        << QByteArray("Input #0, mov, from '/v/time=00:00:09.00.mp4':\n"
                      "  Duration: 00:00:10.00, start: 0.000000, bitrate: 215 kb/s\n"
                      "  Duration: 00:00:20.00, start: 0.000000, bitrate: 215 kb/s\n"
                      "frame=   50 fps=0.0 q=0.0 size=  100kB time=00:00:05.00 bitrate=N/A\r")
        << QList<int>{50};
    QTest::newRow("no Duration line at all")
        << QByteArray("frame=   50 fps=0.0 q=0.0 size=  100kB time=00:00:05.00 bitrate=N/A\r")
        << QList<int>{};
    QTest::newRow("a position past the end counts as the end, once")
        << QByteArray("  Duration: 00:00:02.00, start: 0.000000, bitrate: 215 kb/s\n"
                      "frame=   50 fps=0.0 q=0.0 size=  100kB time=00:00:02.50 bitrate=N/A\r"
                      "frame=   60 fps=0.0 q=0.0 Lsize=  100kB time=00:00:03.00 bitrate=N/A\n")
        << QList<int>{100};
}

void FfmpegOutputTest::followsProgress() {
    QFETCH(QByteArray, output);
    ProgressParser parser;
    QList<int> percents;
    for (const QString& line : linesOf(output)) {
        if (parser.feed(line)) {
            const double fraction = parser.fraction().value();
            QVERIFY(fraction >= 0.0 && fraction <= 1.0);
            percents << int(fraction * 100.0);
        }
    }
    QTEST(percents, "percents");
}

void FfmpegOutputTest::countsFramesWritten_data() {
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<qint64>("frames"); // -1: not told

    QTest::newRow("HQ run, the count padded") << recording("hq-8s.txt") << qint64(240);
    QTest::newRow("damaged clip, LQ") << recording("corrupt-middle-lq.txt") << qint64(50);
    QTest::newRow("clip cut off half-way, copy") << recording("truncated-plain.txt") << qint64(46);
    QTest::newRow("no progress line")
        << QByteArray("  Duration: 00:00:02.00, start: 0.0\n") << qint64(-1);
    QTest::newRow("a count that fills its field")
        << QByteArray("frame=123456 fps=25 q=2.0 Lsize=  100kB time=01:22:18.24 bitrate=N/A\n")
        << qint64(123456);
}

void FfmpegOutputTest::countsFramesWritten() {
    QFETCH(QByteArray, output);
    ProgressParser parser;
    for (const QString& line : linesOf(output)) {
        parser.feed(line);
    }
    QTEST(parser.frames().value_or(-1), "frames");
}

void FfmpegOutputTest::readsClockTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds"); // -1: rejected

    QTest::newRow("ordinary") << "00:01:02.50" << 62.5;
    QTest::newRow("ten hours") << "10:00:00.00" << 36000.0;
    QTest::newRow("three-digit hours") << "100:00:01.00" << 360001.0;
    QTest::newRow("microseconds") << "00:00:03.011000" << 3.011;
    QTest::newRow("no decimals") << "00:00:03" << 3.0;
    QTest::newRow("N/A") << "N/A" << -1.0;
    QTest::newRow("negative") << "-00:00:00.97" << -1.0;
    QTest::newRow("minutes out of range") << "00:75:00.00" << -1.0;
    QTest::newRow("missing field") << "01:02" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
}

void FfmpegOutputTest::readsClockTimes() {
    QFETCH(QString, text);
    QTEST(ProgressParser::parseClock(text).value_or(-1.0), "seconds");
}

void FfmpegOutputTest::tellsFailedReadsOfTheInput_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");

    QTest::newRow("a card's bad block") << "/v/my clip.mp4: Input/output error"
                                        << "Input/output error";
    QTest::newRow("a reader pulled") << "/v/my clip.mp4: No such device"
                                     << "No such device";
    QTest::newRow("a share gone") << "/v/my clip.mp4: Stale file handle"
                                  << "Stale file handle";
    QTest::newRow("damage, not a failed read")
        << "/v/my clip.mp4: Invalid data found when processing input"
        << "";
    QTest::newRow("the demuxer's word on the same read")
        << "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55d6] stream 1, offset 0x31ae5: partial file"
        << "";
    QTest::newRow("the output failing") << "/v/my clip.avi: Input/output error"
                                        << "";
    QTest::newRow("writing failing") << "av_interleaved_write_frame(): Input/output error"
                                     << "";
    QTest::newRow("another file of the same start") << "/v/my clip.mp4.bak: Input/output error"
                                                    << "";
}

void FfmpegOutputTest::tellsFailedReadsOfTheInput() {
    QFETCH(QString, line);
    QTEST(InputReadFailure::failedRead(line, u"/v/my clip.mp4").toString(), "message");
}

void FfmpegOutputTest::saysWhereTheReadFailed_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("reason");

    const QString duration = "  Duration: 00:00:04.00, start: 0.000000, bitrate: 2901 kb/s";
    const QString input = "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), "
                          "yuv420p(progressive), 1280x720, 2833 kb/s, 30 fps, 30 tbr, 15360 tbn";
    const QString output = "Output #0, mpeg, to '/v/clip_lq.mpg':";
    const QString proxy = "  Stream #0:0(und): Video: mpeg1video, yuv420p(tv, progressive), "
                          "352x288 [SAR 16:11 DAR 16:9], q=2-31, 3000 kb/s, 25 fps, 90k tbn";
    const QString failed = "/v/clip.mp4: Input/output error";
    const QString early = "frame=   12 fps=0.0 q=6.3 size=  120kB time=00:00:00.70 speed=3x";
    // The sound ran on to the clip's length; the picture stopped at 49 frames.
    const QString last = "frame=   49 fps=0.0 q=1.6 Lsize=  392kB time=00:00:04.02 speed=21x";
    QTest::newRow("every read answered")
        << QStringList{duration, input, output, proxy, early, last} << "";
    QTest::newRow("where the picture stops, at the output's rate")
        << QStringList{duration, input, output, proxy, early, failed, failed, last}
        << "the input could not be read (Input/output error) at 2.0 s of 4.0 s";
    QTest::newRow("the output's rate unknown: where the output ends")
        << QStringList{duration, failed, last}
        << "the input could not be read (Input/output error) at 4.0 s of 4.0 s";
    QTest::newRow("length and position unknown")
        << QStringList{failed} << "the input could not be read (Input/output error)";
}

void FfmpegOutputTest::saysWhereTheReadFailed() {
    QFETCH(QStringList, lines);
    ProgressParser progress;
    InputReadFailure failure(QStringLiteral("/v/clip.mp4"));
    for (const QString& line : lines) {
        failure.feed(line);
        progress.feed(line);
    }
    const std::optional<double> picture = progress.pictureSeconds();
    QTEST(failure.reason(picture ? picture : progress.position(), progress.duration()), "reason");
}

void FfmpegOutputTest::countsDamageReports_data() {
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");

    QTest::newRow("clean HQ run") << recording("hq-8s.txt") << 0 << QString();
    QTest::newRow("clip with damaged bytes in the middle, LQ")
        << recording("corrupt-middle-lq.txt") << 17
        << "[aac @ 0x55614cb17e80] channel element 2.13 is not allocated";
    QTest::newRow("clip cut off half-way, plain")
        << recording("truncated-plain.txt") << 5
        << "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55e6eed018c0] Packet corrupt (stream = 1, dts = 88064).";
}

void FfmpegOutputTest::countsDamageReports() {
    QFETCH(QByteArray, output);
    QFETCH(int, count);
    QFETCH(QString, first);
    DecodeWarnings warnings;
    for (const QString& line : linesOf(output)) {
        warnings.feed(line);
    }
    QCOMPARE(warnings.summary().isEmpty(), count == 0);
    QVERIFY(count == 0 ||
            warnings.summary().startsWith(QString("ffmpeg reported %1 problem").arg(count)));
    QVERIFY(warnings.summary().endsWith(first));
}

void FfmpegOutputTest::tellsDamageFromNotices_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("damage");

    QTest::newRow("decoder error")
        << "[h264 @ 0x5621] Error splitting the input into NAL units." << true;
    QTest::newRow("concealment") << "[h264 @ 0x5621] concealing 1620 DC, 1620 AC, 1620 MV errors "
                                    "in P frame"
                                 << true;
    QTest::newRow("partial file")
        << "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55e6] stream 0, offset 0xce58: partial file" << true;
    QTest::newRow("corrupt packet, after the input's name")
        << "/v/my clip.mp4: corrupt input packet in stream 1" << true;
    QTest::newRow("muxer notice") << "[mpeg @ 0x5561] VBV buffer size not set, using default size "
                                     "of 230KB"
                                  << false;
    QTest::newRow("scaler notice")
        << "[swscaler @ 0x55aa] deprecated pixel format used, make sure you did set range correctly"
        << false;
    QTest::newRow("input named like an error")
        << "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/v/error invalid corrupt.mp4':" << false;
    QTest::newRow("output named like an error")
        << "Output #0, avi, to '/v/[x @ y] error.avi':" << false;
    QTest::newRow("progress line")
        << "frame=   75 fps=0.0 q=-0.0 Lsize=    3169kB time=00:00:03.01 "
           "bitrate=8599.2kbits/s speed=40.9x"
        << false;
}

void FfmpegOutputTest::tellsDamageFromNotices() {
    QFETCH(QString, line);
    QTEST(DecodeWarnings::isDamageReport(line), "damage");
}

void FfmpegOutputTest::picksTheLineAFailureIsPutDownTo_data() {
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("text");      // what an exit with a code is put down to
    QTest::addColumn<QString>("errorText"); // what a crash is put down to

    // An encoder's notice is all a clean run has before its report and statistics: no error.
    QTest::newRow("clean HQ run")
        << recording("hq-8s.txt")
        << "[huffyuv @ 0x55a9ccea95c0] using huffyuv 2.2.0 or newer interlacing flag" << QString();
    QTest::newRow("clip with damaged bytes in the middle, LQ")
        << recording("corrupt-middle-lq.txt")
        << "Error while decoding stream #0:0: Invalid data found when processing input"
        << "Error while decoding stream #0:0: Invalid data found when processing input";
    QTest::newRow("the banner after an error")
        << QByteArray("[h264 @ 0x55] error while decoding MB 7 2\nPress [q] to stop, [?] for "
                      "help\nOutput #0, avi, to 'error.avi':\n  Metadata:\nframe=  30 "
                      "time=00:00:01.20\r")
        << "[h264 @ 0x55] error while decoding MB 7 2"
        << "[h264 @ 0x55] error while decoding MB 7 2";
    QTest::newRow("ffmpeg's own last word")
        << QByteArray("/v/clip.mp4: Invalid data found when processing input\nConversion "
                      "failed!\n")
        << "/v/clip.mp4: Invalid data found when processing input"
        << "/v/clip.mp4: Invalid data found when processing input";
}

void FfmpegOutputTest::picksTheLineAFailureIsPutDownTo() {
    QFETCH(QByteArray, output);
    LastErrorLine lastError;
    for (const QString& line : linesOf(output)) {
        lastError.feed(line);
    }
    QTEST(lastError.text(), "text");
    QTEST(lastError.errorText(), "errorText");
}

QTEST_GUILESS_MAIN(FfmpegOutputTest)
#include "FfmpegOutputTest.moc"
