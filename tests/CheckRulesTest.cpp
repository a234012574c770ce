// The rules behind the runner's checks, on plain values: which frame rate an LQ job asks for
// and how its command changes, when a written file counts as a whole conversion, and how
// much disk a job is expected to need.
#include "FrameRate.h"
#include "JobTable.h"
#include "OutputKinds.h"
#include "SourceFit.h"
#include "checks/DiskGuard.h"
#include "checks/OutputCheck.h"

#include <QTest>
#include <limits>

using namespace Reelprep;

Q_DECLARE_METATYPE(Reelprep::MediaInfo)
Q_DECLARE_METATYPE(Reelprep::OutputExpectations)

class CheckRulesTest : public QObject {
    Q_OBJECT

private slots:
    void picksMpeg1FrameRate_data();
    void picksMpeg1FrameRate();
    void addsFrameRateAfterVideoOption();
    void fitsVariableRate_data();
    void fitsVariableRate();
    void judgesWrittenOutput_data();
    void judgesWrittenOutput();
    void comparesTracksPictureAndFrames_data();
    void comparesTracksPictureAndFrames();
    void estimatesOutputSize_data();
    void estimatesOutputSize();
    void refusesOnlyWhenSpaceIsShort_data();
    void refusesOnlyWhenSpaceIsShort();
};

namespace {

MediaInfo media(double seconds, bool video = true, bool audio = true) {
    MediaInfo info;
    info.readable = true;
    info.hasVideo = video;
    info.hasAudio = audio;
    info.durationSeconds = seconds;
    return info;
}

MediaInfo camera(int width, int height, FrameRate rate, double seconds, bool audio = true) {
    MediaInfo info = media(seconds, true, audio);
    info.width = width;
    info.height = height;
    info.frameRate = rate;
    info.audioSampleRate = 48000;
    info.audioChannels = 2;
    info.sizeBytes = 40'000'000;
    return info;
}

Job jobOf(JobKind kind, bool noAudio = false) {
    JobOptions options = onlyKind(kind);
    options.noAudio = noAudio;
    return CreateArgsList({"/v/clip.mp4"}, options).first();
}

constexpr qint64 MB = 1'000'000;

} // namespace

void CheckRulesTest::picksMpeg1FrameRate_data() {
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("substitute");

    for (const char* carried :
         {"24000/1001", "24/1", "25/1", "30000/1001", "30/1", "50/1", "60000/1001", "60/1"}) {
        QTest::addRow("%s is carried", carried) << carried << "";
    }
    QTest::newRow("15 doubles to 30") << "15/1"
                                      << "30";
    QTest::newRow("10 triples to 30") << "10/1"
                                      << "30";
    QTest::newRow("12.5 doubles to 25") << "25/2"
                                        << "25";
    QTest::newRow("20 goes to 25") << "20/1"
                                   << "25";
    QTest::newRow("48 halves to about 25") << "48/1"
                                           << "25";
    QTest::newRow("120 quarters to 30") << "120/1"
                                        << "30";
    QTest::newRow("29.97 written inexactly") << "2997/100"
                                             << "30";
    QTest::newRow("5 fits both, nearer is 25") << "5/1"
                                               << "25";
    QTest::newRow("unknown rate") << "0/0"
                                  << "";
    QTest::newRow("not a rate") << "N/A"
                                << "";
    // ffprobe's rationals are 32-bit; a larger part made the exact comparison overflow.
    QTest::newRow("a part beyond ffmpeg's rationals") << "200/9223372036854775807"
                                                      << "";
}

void CheckRulesTest::picksMpeg1FrameRate() {
    QFETCH(QString, rate);
    QTEST(FrameRate::parse(rate).mpeg1Substitute(), "substitute");
}

namespace {

// A clip of `frames` over `seconds` at a stated `rate`, its busiest second holding `busiest`
// (0: the prober did not count it, as ffprobe).
MediaInfo varying(FrameRate rate, qint64 frames, double seconds, qint64 busiest) {
    MediaInfo info = camera(320, 180, rate, seconds);
    info.frameCount = frames;
    info.frameSeconds = seconds;
    info.framesIndexed = true;
    info.busiestSecondFrames = busiest;
    return info;
}

Job jobFor(const QString& id) {
    return CreateArgsList({"/v/clip.mp4"}, onlyFormat(id)).first();
}

} // namespace

void CheckRulesTest::fitsVariableRate_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<MediaInfo>("clip");
    QTest::addColumn<QString>("rateOption"); // in the command line; empty: none of these
    QTest::addColumn<QString>("note");       // in a note, or the refusal; empty: none
    const FrameRate ntsc(30000, 1001);
    const MediaInfo phone = varying(ntsc, 780, 20.003, 60); // 6 s of 59.94 in 20 s
    const MediaInfo dropping = varying({30, 1}, 77, 2.967, 26);
    QTest::newRow("a phone's fast part: DNxHR at twice the rate")
        << "dnxhr" << phone << "-vf fps=60000/1001"
        << "the frame rate of this clip varies (29.97 fps, up to 59.94 in its fastest part); the "
           "output is written at a constant 59.94 fps, each frame at its own time";
    QTest::newRow("the same through ffprobe: its average stands in")
        << "ffv1" << varying(ntsc, 780, 20.003, 0) << "fps=60000/1001"
        << "constant 59.94 fps";
    QTest::newRow("240 fps in a 30 fps clip: eight times")
        << "prores" << varying({30, 1}, 1200, 20.0, 240) << "fps=240"
        << "constant 240 fps";
    QTest::newRow("dropped frames: the clip's own rate")
        << "huffyuv" << dropping << "-pix_fmt yuv422p -vf fps=30 "
        << "(30 fps with frames missing); the output is written at a constant 30 fps";
    QTest::newRow("MPEG-1 of a 48 fps part in 24: 25, frames dropped")
        << "mpeg1" << varying({24, 1}, 600, 20.0, 48) << "bt601:out_range=tv,fps=25 "
        << "constant 25 fps, the nearest rate MPEG-1 carries, so frames of its faster parts are "
           "dropped";
    QTest::newRow("the AVI copy of dropped frames: refused")
        << "avi" << dropping << ""
        << "an AVI runs at one frame rate, and this clip's varies (30 fps with frames missing)";
    QTest::newRow("the AVI copy of a fast part: refused")
        << "avi" << phone << ""
        << "this clip's varies (29.97 fps, up to 59.94 in its fastest part)";
    QTest::newRow("the MOV copy keeps each frame's time")
        << "mov" << phone << "-vcodec copy -acodec"
        << "This clip's frame rate varies (29.97 fps, up to 59.94 in its fastest part) and the "
           "copy keeps it, each frame at its own time: ffmpeg and GStreamer (GNOME Videos, "
           "Pitivi) play each when it was shot, MLT (Kdenlive, Shotcut) at its average 38.99 "
           "fps, a picture up to a frame early; the HQ formats write it at a constant 59.94 fps";
    QTest::newRow("the AVI copy of a constant clip: its rate")
        << "avi" << varying(ntsc, 600, 20.02, 30) << "-vcodec copy -r 30000/1001 "
        << "";
    QTest::newRow("a constant clip: no filter, no note")
        << "dnxhr" << varying(ntsc, 600, 20.02, 30) << "yuv422p -acodec"
        << "";
}

void CheckRulesTest::fitsVariableRate() {
    QFETCH(QString, id);
    QFETCH(MediaInfo, clip);
    QFETCH(QString, rateOption);
    QFETCH(QString, note);
    const SourceFit fit = SourceFit::of(jobFor(id), clip);
    const QString said = fit.notes.join('\n') + fit.lostNote + fit.refusal;
    QVERIFY2(note.isEmpty() ? said.isEmpty() : said.contains(note), qPrintable(said));
    QCOMPARE(fit.refusal.isEmpty(), !rateOption.isEmpty());
    QVERIFY2(fit.job.commandLine().contains(rateOption), qPrintable(fit.job.commandLine()));
    QVERIFY(!fit.job.commandLine().contains("fps_mode"));
}

void CheckRulesTest::addsFrameRateAfterVideoOption() {
    const SourceFit fit = SourceFit::of(jobOf(JobKind::LQ), camera(320, 180, {15, 1}, 2.0));
    QCOMPARE(fit.notes, QStringList{"Note: the input runs at 15 fps, which MPEG-1 cannot carry; "
                                    "the LQ output gets 30 fps."});
    const Job& job = fit.job;
    QCOMPARE(
        job.commandLine(),
        R"(-i "/v/clip.mp4" -vcodec mpeg1video -b:v 3000k -vf scale=out_color_matrix=bt601:out_range=tv -aspect 16:9 )"
        R"(-s cif -r 30 -acodec mp2 -ar 44100 -b:a 128k "/v/clip_lq.mpg")");
    QCOMPARE(job.arguments, (QStringList{"-i",
                                         "/v/clip.mp4",
                                         "-vcodec",
                                         "mpeg1video",
                                         "-b:v",
                                         "3000k",
                                         "-vf",
                                         "scale=out_color_matrix=bt601:out_range=tv",
                                         "-aspect",
                                         "16:9",
                                         "-s",
                                         "cif",
                                         "-r",
                                         "30",
                                         "-acodec",
                                         "mp2",
                                         "-ar",
                                         "44100",
                                         "-b:a",
                                         "128k",
                                         "/v/clip_lq.mpg"}));
    QCOMPARE(job.output, QString("/v/clip_lq.mpg"));
}

void CheckRulesTest::judgesWrittenOutput_data() {
    QTest::addColumn<MediaInfo>("output");
    QTest::addColumn<MediaInfo>("input");
    QTest::addColumn<bool>("audioExpected");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("problem");

    MediaInfo unreadable;
    unreadable.problem = "Invalid data found when processing input";
    QTest::newRow("whole") << media(10.0) << media(10.0) << true << ""
                           << "";
    QTest::newRow("unreadable") << unreadable << media(10.0) << true << ""
                                << "reelprep-probe cannot read it (Invalid data found when "
                                   "processing input)";
    QTest::newRow("no video") << media(10.0, false) << media(10.0) << true << ""
                              << "it has no video stream";
    QTest::newRow("audio lost") << media(10.0, true, false) << media(10.0) << true << ""
                                << "it has no audio stream although the input has one";
    QTest::newRow("no audio wanted") << media(10.0, true, false) << media(10.0) << false << ""
                                     << "";
    QTest::newRow("0.5 s short of 10 s passes") << media(9.5) << media(10.0) << true << ""
                                                << "";
    QTest::newRow("0.6 s short of 10 s fails") << media(9.4) << media(10.0) << true << ""
                                               << "it lasts 9.40 s, the input 10.00 s";
    QTest::newRow("2 % long of 100 s passes") << media(102.0) << media(100.0) << true << ""
                                              << "";
    QTest::newRow("3 % short of 100 s fails") << media(97.0) << media(100.0) << true << ""
                                              << "it lasts 97.00 s, the input 100.00 s";
    QTest::newRow("half of a cut-off input") << media(1.84) << media(4.0) << true << ""
                                             << "it lasts 1.84 s, the input 4.00 s";
    MediaInfo dnxhd = media(10.0);
    dnxhd.videoCodec = "dnxhd";
    QTest::newRow("the expected codec") << dnxhd << media(10.0) << true << "dnxhd"
                                        << "";
    QTest::newRow("another codec") << dnxhd << media(10.0) << true << "prores"
                                   << "its video is dnxhd, not prores";
    QTest::newRow("input length unknown") << media(3.0) << media(0.0) << true << ""
                                          << "";
}

void CheckRulesTest::judgesWrittenOutput() {
    QFETCH(MediaInfo, output);
    QFETCH(MediaInfo, input);
    QFETCH(bool, audioExpected);
    QFETCH(QString, videoCodec);
    QTEST(outputProblem(output, "reelprep-probe", input, {audioExpected, videoCodec}), "problem");
}

void CheckRulesTest::comparesTracksPictureAndFrames_data() {
    QTest::addColumn<MediaInfo>("output");
    QTest::addColumn<OutputExpectations>("expected");
    QTest::addColumn<QString>("problem");

    const auto written = [](int width, int height, qint64 frames, bool indexed = true) {
        MediaInfo info = media(6.0);
        info.audioTracks = {AudioTrack{"pcm_s16le", 2}};
        info.width = width;
        info.height = height;
        info.frameRate = {30, 1};
        info.frameCount = frames;
        info.frameSeconds = 6.0;
        info.framesIndexed = indexed;
        return info;
    };
    // A portrait phone clip (1280x720 turned 90 degrees), 6 s of video indexed.
    OutputExpectations transcode{true, "", 0, true, 720, 1280, 6.0};
    OutputExpectations twoTracks{true, "", 2};

    QTest::newRow("one track of two")
        << written(720, 1280, 180) << twoTracks << "it has 1 audio tracks, not the input's 2";
    MediaInfo both = written(720, 1280, 180);
    both.audioTracks << AudioTrack{"pcm_s16le", 2};
    QTest::newRow("both tracks") << both << twoTracks << "";
    QTest::newRow("upright, every frame") << written(720, 1280, 180) << transcode << "";
    QTest::newRow("one frame off is within") << written(720, 1280, 179) << transcode << "";
    QTest::newRow("on its side") << written(1280, 720, 180) << transcode
                                 << "its picture is 1280x720, but the input is shown 720x1280";
    MediaInfo flagged = written(720, 1280, 180);
    flagged.rotation = -90;
    QTest::newRow("a turn flagged")
        << flagged << transcode
        << "it is flagged as turned by -90 degrees instead of written upright";
    QTest::newRow("frames missing") << written(720, 1280, 150) << transcode
                                    << "it has 150 frames, but 6.00 s of video at 30 fps make 180";
    QTest::newRow("twice the frames")
        << written(720, 1280, 360) << transcode
        << "it has 360 frames, but 6.00 s of video at 30 fps make 180";
    // 92 frames at 30 fps last 3.0666... s, which the probers round to microseconds.
    const OutputExpectations rounded{true, "", 0, true, 720, 1280, 3.066666};
    QTest::newRow("exactly one frame off, seconds rounded, is within")
        << written(720, 1280, 93) << rounded << "";
    QTest::newRow("two frames off, seconds rounded")
        << written(720, 1280, 94) << rounded
        << "it has 94 frames, but 3.07 s of video at 30 fps make 92";
    // Cut without re-encoding: 2 s indexed, the last pictures shown until 2.1 s. A constant
    // rate fills the pictures' span; the input's own timing keeps the indexed frames.
    const OutputExpectations trimmed{true, "", 0, true, 720, 1280, 2.0, 2.1};
    QTest::newRow("trimmed, the pictures' span at a constant rate")
        << written(720, 1280, 63) << trimmed << "";
    QTest::newRow("trimmed, the indexed frames") << written(720, 1280, 60) << trimmed << "";
    QTest::newRow("trimmed, beyond the pictures' span")
        << written(720, 1280, 65) << trimmed
        << "it has 65 frames, but 2.10 s of video at 30 fps make 63";
    QTest::newRow("trimmed, short of the indexed frames")
        << written(720, 1280, 58) << trimmed
        << "it has 58 frames, but 2.10 s of video at 30 fps make 63";
    QTest::newRow("a count read from the start is not held against it")
        << written(720, 1280, 150, false) << transcode << "";
    QTest::newRow("a copy is not looked at")
        << written(1280, 720, 150) << OutputExpectations{true} << "";

    // What ffmpeg said it wrote, where no index counts the frames (MPEG-1) and for a copy.
    const auto wrote = [](OutputExpectations expected, qint64 frames) {
        expected.framesWritten = frames;
        return expected;
    };
    QTest::newRow("no index, half the frames written")
        << written(720, 1280, 0, false) << wrote(transcode, 90)
        << "ffmpeg wrote 90 frames of its picture, but the conversion was to write 180";
    QTest::newRow("no index, one frame short written is within")
        << written(720, 1280, 0, false) << wrote(transcode, 179) << "";
    QTest::newRow("no index, frames added at a constant rate")
        << written(720, 1280, 0, false) << wrote(transcode, 190) << "";
    QTest::newRow("no index, nothing said") << written(720, 1280, 0, false) << transcode << "";
    OutputExpectations copy{true};
    copy.framesCopied = 180;
    QTest::newRow("a copy, packets lost")
        << written(1280, 720, 180) << wrote(copy, 95)
        << "ffmpeg wrote 95 frames of its picture, but the conversion was to write 180";
    QTest::newRow("a copy, every packet") << written(1280, 720, 180) << wrote(copy, 180) << "";
    QTest::newRow("a copy, its index short where ffmpeg did not say")
        << written(1280, 720, 95) << copy
        << "ffmpeg wrote 95 frames of its picture, but the conversion was to write 180";
    QTest::newRow("a copy without an index, nothing said")
        << written(1280, 720, 95, false) << copy << "";
    MediaInfo soundRunsOn = written(720, 1280, 0, false);
    QTest::newRow("frames short, whatever the length says")
        << soundRunsOn << wrote(transcode, 100)
        << "ffmpeg wrote 100 frames of its picture, but the conversion was to write 180";
}

void CheckRulesTest::comparesTracksPictureAndFrames() {
    QFETCH(MediaInfo, output);
    QFETCH(OutputExpectations, expected);
    QTEST(outputProblem(output, "ffprobe", media(6.0), expected), "problem");
}

void CheckRulesTest::estimatesOutputSize_data() {
    QTest::addColumn<Job>("job");
    QTest::addColumn<MediaInfo>("input");
    QTest::addColumn<qint64>("low");
    QTest::addColumn<qint64>("high");

    const FrameRate pal(25, 1);
    QTest::newRow("HQ, 20 s of 1080p: about 650 MB")
        << jobOf(JobKind::HQ, true) << camera(1920, 1080, pal, 20.0) << 600 * MB << 700 * MB;
    QTest::newRow("HQ adds PCM audio") << jobOf(JobKind::HQ) << camera(1920, 1080, pal, 20.0)
                                       << 600 * MB + 3 * MB << 700 * MB + 5 * MB;
    QTest::newRow("plain: the input plus PCM audio")
        << jobOf(JobKind::Plain) << camera(1920, 1080, pal, 20.0) << 43 * MB << 45 * MB;
    QTest::newRow("plain without audio: the input")
        << jobOf(JobKind::Plain, true) << camera(1920, 1080, pal, 20.0) << 40 * MB << 41 * MB;
    QTest::newRow("LQ: 20 s at MPEG-1 rates")
        << jobOf(JobKind::LQ) << camera(1920, 1080, pal, 20.0) << 7 * MB << 9 * MB;
    QTest::newRow("length unknown")
        << jobOf(JobKind::HQ) << camera(1920, 1080, pal, 0.0) << 0LL << 0LL;
    QTest::newRow("HQ with frame rate unknown")
        << jobOf(JobKind::HQ) << camera(1920, 1080, {}, 20.0) << 0LL << 0LL;
    // A damaged header's length gives sizes beyond any qint64: no estimate rather than garbage.
    QTest::newRow("HQ of a length no clip has")
        << jobOf(JobKind::HQ) << camera(1920, 1080, pal, 1e13) << 0LL << 0LL;
    QTest::newRow("LQ of an endless length")
        << jobOf(JobKind::LQ) << camera(1920, 1080, pal, std::numeric_limits<double>::infinity())
        << 0LL << 0LL;
}

void CheckRulesTest::estimatesOutputSize() {
    QFETCH(Job, job);
    QFETCH(MediaInfo, input);
    QFETCH(qint64, low);
    QFETCH(qint64, high);
    const qint64 estimate = estimateOutputBytes(job, input);
    QVERIFY2(estimate >= low && estimate <= high, qPrintable(readableSize(estimate)));
}

void CheckRulesTest::refusesOnlyWhenSpaceIsShort_data() {
    QTest::addColumn<qint64>("estimate");
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<QString>("problem");

    QTest::newRow("plenty") << 650 * MB << 100'000 * MB << "";
    QTest::newRow("short") << 650 * MB << 512 * MB
                           << "not enough disk space: needs about 782 MB, 512 MB free";
    QTest::newRow("the estimate alone is not enough") << 650 * MB << 700 * MB
                                                      << "not enough disk space: needs about 782 "
                                                         "MB, 700 MB free";
    QTest::newRow("large sizes") << 20'000 * MB << 1'500 * MB
                                 << "not enough disk space: needs about 22 GB, 1.5 GB free";
    QTest::newRow("nothing free") << 1 * MB << 0LL
                                  << "not enough disk space: needs about 68 MB, 0 bytes free";
    QTest::newRow("free space unknown") << 650 * MB << -1LL << "";
    QTest::newRow("the margin on the largest estimate")
        << 9'000'000'000'000 * MB << 1'500 * MB
        << "not enough disk space: needs about 9223372 TB, 1.5 GB free";
}

void CheckRulesTest::refusesOnlyWhenSpaceIsShort() {
    QFETCH(qint64, estimate);
    QFETCH(qint64, freeBytes);
    QTEST(diskSpaceProblem(requiredBytes(estimate), freeBytes), "problem");
}

QTEST_GUILESS_MAIN(CheckRulesTest)
#include "CheckRulesTest.moc"
