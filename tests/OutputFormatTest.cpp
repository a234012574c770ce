// The output formats as the job table builds them and fits them to a probed source: one row per
// format, so that a format added to the table without a row here fails.
#include "OutputFormat.h"

#include "JobTable.h"
#include "OutputKinds.h"
#include "SourceFit.h"
#include "VideoOption.h"

#include <QFileInfo>
#include <QTest>
#include <functional>

using namespace Reelprep;

// Checks the ffmpeg option strings, output names, refusals and loss notes of conversion jobs
// without running ffmpeg or opening a clip. Each test follows the same path: an id becomes a job
// through CreateArgsList, a hand-filled MediaInfo stands for the probe's answer, and SourceFit::of
// turns the two into a fitted job, a refusal or a note. Two smaller tests skip the job and check
// the proxy size and bit depth calculations by themselves. The _data slots supply the rows, and
// QtTest runs the slot of the matching name once per row.
class OutputFormatTest : public QObject {
    Q_OBJECT

private slots:
    void buildsEachFormat_data();
    void buildsEachFormat();
    void refusesFramesTheEncoderCannotTake_data();
    void refusesFramesTheEncoderCannotTake();
    void sizesProxies_data();
    void sizesProxies();
    void mapsEveryAudioTrack_data();
    void mapsEveryAudioTrack();
    void readsBitDepthFromPixelFormat_data();
    void readsBitDepthFromPixelFormat();
    void notesWhatTheTableSaysIsLost_data();
    void notesWhatTheTableSaysIsLost();
};

namespace {

// The longer side is capped at 960 and min(1, ...) prevents enlarging. Multiplying the width by
// sar makes the pixels square, which setsar=1 then states, and 2*trunc(x/2) rounds down to even
// sizes: 4096x2160 gives 960x506.
const QString Proxy = " -vf scale='2*trunc(iw*sar*min(1,960/max(iw*sar,ih))/2)'"
                      ":'2*trunc(ih*min(1,960/max(iw*sar,ih))/2)',setsar=1";

// Timecode, recording date, colour fields, rotation and the track list keep their defaults, so a
// clip from here has nothing to lose but bit depth. Tests that need more set it on the returned
// copy.
MediaInfo source(int width, int height, const QString& pixelFormat, const QString& audioCodec) {
    MediaInfo info;
    info.readable = info.hasVideo = info.hasAudio = true;
    info.width = width;
    info.height = height;
    // As a fraction, because the fitted AVI copy must repeat it exactly as "-r 30000/1001", not as
    // a rounded 29.97.
    info.frameRate = {30000, 1001};
    info.pixelFormat = pixelFormat;
    info.audioCodec = audioCodec;
    info.durationSeconds = 2.0;
    return info;
}

// The clip with the proxy its camera recorded, which only the camera's proxy format reads.
Job jobFor(const QString& id, const QString& input = "/v/Trip.MP4") {
    InputFile clip(input);
    clip.cameraProxies = {QFileInfo(input).path() + "/Trip.LRV"};
    // first() needs a non-empty list, so the id must be one for which the table makes a job from
    // this clip.
    return CreateArgsList(QList<InputFile>{clip}, onlyFormat(id)).first();
}

// Video options come first, so expected strings put mapping, codec and filter before the audio
// codec.
QString optionsOf(const Job& job) {
    return job.videoOption + job.audioOption;
}

// Ids stay in table order, and the list comparison in buildsEachFormat_data is ordered, so its
// rows must follow the table's order too.
QStringList formatIds() {
    QStringList ids;
    for (const OutputFormat& format : outputFormats()) {
        ids << format.id;
    }
    return ids;
}

} // namespace

// Lets a Keeps value be a test column. The macro belongs at global scope, hence its place after
// the unnamed namespace.
Q_DECLARE_METATYPE(Keeps)

void OutputFormatTest::buildsEachFormat_data() {
    QTest::addColumn<QString>("id");
    // The suffix and extension follow the letter case of the input's extension: .MP4 gives
    // _COPY.MOV, .mp4 gives _copy.mov.
    QTest::addColumn<QString>("output");        // for /v/Trip.MP4
    QTest::addColumn<QString>("lowerOutput");   // for /v/trip.mp4
    QTest::addColumn<QString>("options");       // as built, before the source is probed
    QTest::addColumn<QString>("fittedOptions"); // 8-bit 29.97 fps source with AAC
    QTest::addColumn<QString>("deepOptions");   // 10-bit source with 24-bit PCM
    QTest::addColumn<QString>("deepNote");

    // Rows are named by id, and each row's id is its format's.
    QStringList named;
    // Streams the id as the first column, so each row below adds only the remaining six values, in
    // column order.
    const auto row = [&named](const char* id) -> QTestData& {
        named << id;
        return QTest::newRow(id) << QString(id);
    };
    // The 16-bit form is expected before probing and for AAC, the 24-bit one when the source
    // itself holds 24-bit PCM.
    const QString pcm = " -acodec pcm_s16le";
    const QString pcm24 = " -acodec pcm_s24le";
    // The copy states the source's exact rate: AVI takes the rate it is given.
    row("avi") << "/v/Trip.AVI"
               << "/v/trip.avi"
               << " -vcodec copy" + pcm << " -vcodec copy -r 30000/1001" + pcm
               << " -vcodec copy -r 30000/1001" + pcm24 << "";
    // A .mov keeps the clip's timestamps, and takes a tag so that no .mov clip is its own copy.
    row("mov") << "/v/Trip_COPY.MOV"
               << "/v/trip_copy.mov"
               << " -vcodec copy" + pcm << " -vcodec copy" + pcm << " -vcodec copy" + pcm24 << "";
    // The fixed yuv422p is an 8-bit format whatever the source, which is why this row expects a
    // note for the 10-bit clip.
    const QString huffyuv = " -vcodec huffyuv -pix_fmt yuv422p";
    row("huffyuv") << "/v/Trip_HQ.AVI"
                   << "/v/trip_hq.avi" << huffyuv + pcm << huffyuv + pcm << huffyuv + pcm24
                   << "Note: HuffYUV does not keep this clip's 10-bit colour (it is written in 8 "
                      "bits; FFVHuff, DNxHR, ProRes or FFV1 keep it).";
    // No -pix_fmt is forced here, so the options are the same for 8-bit and 10-bit clips and no
    // loss is noted.
    const QString ffvhuff = " -strict -2 -vcodec ffvhuff -pred 2";
    row("ffvhuff") << "/v/Trip_HQ.AVI"
                   << "/v/trip_hq.avi" << ffvhuff + pcm << ffvhuff + pcm << ffvhuff + pcm24 << "";
    // Holds for 8-bit sources only. A 10-bit one must switch both profile and pixel format, to
    // dnxhr_hqx with yuv422p10le, so the deep column is written out in full.
    const QString dnxhr = " -vcodec dnxhd -profile:v dnxhr_hq -pix_fmt yuv422p" + pcm;
    row("dnxhr") << "/v/Trip_HQ.MOV"
                 << "/v/trip_hq.mov" << dnxhr << dnxhr
                 << " -vcodec dnxhd -profile:v dnxhr_hqx -pix_fmt yuv422p10le" + pcm24 << "";
    // Already 10-bit 4:2:2 for any source, so fitting changes nothing but the audio codec.
    const QString prores =
        " -vcodec prores_ks -profile:v 3 -qscale:v 4 -vendor apl0 -pix_fmt yuv422p10le";
    row("prores") << "/v/Trip_HQ.MOV"
                  << "/v/trip_hq.mov" << prores + pcm << prores + pcm << prores + pcm24 << "";
    // With -g 1 each frame is a keyframe, and -slicecrc 1 adds a checksum to each slice.
    const QString ffv1 = " -vcodec ffv1 -level 3 -g 1 -slicecrc 1";
    row("ffv1") << "/v/Trip_HQ.MKV"
                << "/v/trip_hq.mkv" << ffv1 + pcm << ffv1 + pcm << ffv1 + pcm24 << "";
    // Audio is part of this string because MP2 is used whatever the source's audio, so all three
    // option columns are equal.
    const QString mpeg1 =
        " -vcodec mpeg1video -b:v 3000k -vf scale=out_color_matrix=bt601:out_range=tv -aspect 16:9 "
        "-s cif -acodec mp2 -ar "
        "44100 -b:a 128k";
    row("mpeg1") << "/v/Trip_LQ.MPG"
                 << "/v/trip_lq.mpg" << mpeg1 << mpeg1 << mpeg1 << "";
    // Written in 8 bits like HuffYUV, yet the row expects no note for the 10-bit clip: a proxy's
    // lower depth is not reported.
    const QString dnxhrLB = " -vcodec dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p" + Proxy;
    row("dnxhr-lb") << "/v/Trip_LQ.MOV"
                    << "/v/trip_lq.mov" << dnxhrLB + pcm << dnxhrLB + pcm << dnxhrLB + pcm24 << "";
    const QString proresProxy =
        " -vcodec prores_ks -profile:v 0 -qscale:v 8 -vendor apl0 -pix_fmt yuv422p10le" + Proxy;
    row("prores-proxy") << "/v/Trip_LQ.MOV"
                        << "/v/trip_lq.mov" << proresProxy + pcm << proresProxy + pcm
                        << proresProxy + pcm24 << "";
    // The camera's proxy copied, named as any proxy.
    row("camera") << "/v/Trip_LQ.MOV"
                  << "/v/trip_lq.mov"
                  << " -vcodec copy" + pcm << " -vcodec copy" + pcm << " -vcodec copy" + pcm24
                  << "";

    // A format without a row, or a row without a format, fails here.
    QCOMPARE(named, formatIds());
}

void OutputFormatTest::buildsEachFormat() {
    QFETCH(QString, id);
    const Job job = jobFor(id);
    QCOMPARE(job.format, findOutputFormat(id));
    QTEST(job.output, "output");
    QTEST(jobFor(id, "/v/trip.mp4").output, "lowerOutput");
    QTEST(optionsOf(job), "options");
    // ffmpeg applies options to the file named after them, so the output path must close the
    // argument list.
    QCOMPARE(job.arguments.last(), job.output);

    const SourceFit plain = SourceFit::of(job, source(1920, 1080, "yuv420p", "aac"));
    QVERIFY(plain.refusal.isEmpty());
    QTEST(optionsOf(plain.job), "fittedOptions");
    QVERIFY(plain.lostNote.isEmpty());
    // Fitted from the unprobed job again, not from plain.job, so nothing settled for the 8-bit
    // clip can leak into this result.
    const SourceFit deep = SourceFit::of(job, source(1920, 1080, "yuv420p10le", "pcm_s24le"));
    QVERIFY(deep.refusal.isEmpty());
    QTEST(deep.lostNote, "deepNote");
    QTEST(optionsOf(deep.job), "deepOptions");
    // Fitting changes the options, so the place of the output is checked once more on the fitted
    // arguments.
    QCOMPARE(deep.job.arguments.last(), job.output);
}

void OutputFormatTest::refusesFramesTheEncoderCannotTake_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rotation");
    // Empty means that the format accepts the frame.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("DNxHR, 200x100")
        << "dnxhr" << 200 << 100 << 0
        << "DNxHR needs a frame of at least 256x120; this clip gives 200x100. HuffYUV (huffyuv) "
           "takes it";
    // The minimum itself is accepted: both limits are inclusive.
    QTest::newRow("DNxHR, 256x120 is enough") << "dnxhr" << 256 << 120 << 0 << "";
    // 4:2:2 shares one colour sample between two neighbouring pixels, so 321 columns cannot be
    // paired.
    QTest::newRow("HuffYUV, odd width")
        << "huffyuv" << 321 << 180 << 0
        << "HuffYUV needs an even width; this clip gives 321x180. FFVHuff (ffvhuff) takes it";
    // The limit applies to the scaled frame, not the source: 960/4000 is 0.24, so 4000x400 becomes
    // 960x96, and 96 is below 120. The format suggested is another small one, MPEG1, not HuffYUV.
    QTest::newRow("DNxHR LB, a proxy too flat")
        << "dnxhr-lb" << 4000 << 400 << 0
        << "DNxHR LB needs a frame of at least 256x120; this clip gives 960x96. MPEG1 (mpeg1) "
           "takes it";
    // As stored, 320x180 would pass. Turned by 90 degrees it is 180x320, and 180 is below 256, so
    // rotation must be applied before the check.
    QTest::newRow("DNxHR, a landscape frame turned upright")
        << "dnxhr" << 320 << 180 << 90
        << "DNxHR needs a frame of at least 256x120; this clip gives 180x320. HuffYUV (huffyuv) "
           "takes it";
    QTest::newRow("ProRes takes small frames") << "prores" << 64 << 36 << 0 << "";
}

void OutputFormatTest::refusesFramesTheEncoderCannotTake() {
    QFETCH(QString, id);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, rotation);
    MediaInfo input = source(width, height, "yuv420p", "aac");
    input.rotation = rotation;
    QTEST(SourceFit::of(jobFor(id), input).refusal, "refusal");
}

// These are the sizes the Proxy filter yields for square pixels, worked out in C++. The two must
// agree, or a refusal would judge a frame other than the one ffmpeg writes.
void OutputFormatTest::sizesProxies_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("proxyWidth");
    QTest::addColumn<int>("proxyHeight");

    QTest::newRow("1080p") << 1920 << 1080 << 960 << 540;
    QTest::newRow("portrait") << 1080 << 1920 << 540 << 960;
    // 960/640 is 1.5, which the limit of 1 holds back, so the frame keeps its size.
    QTest::newRow("never larger") << 640 << 360 << 640 << 360;
    // 2160 * 960/4096 is 506.25, rounded down to the even 506.
    QTest::newRow("even sizes") << 4096 << 2160 << 960 << 506;
}

void OutputFormatTest::sizesProxies() {
    QFETCH(int, width);
    QFETCH(int, height);
    const FrameSize size = proxyFrameSize(width, height);
    QTEST(size.width, "proxyWidth");
    QTEST(size.height, "proxyHeight");
}

void OutputFormatTest::mapsEveryAudioTrack_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("noAudio");
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("lostNote");

    const QString pcm = " -acodec pcm_s16le";
    const QString copy = " -vcodec copy -r 30000/1001";
    QTest::newRow("one track: ffmpeg's own choice, as ever")
        << "avi" << false << QStringList{"aac"} << copy + pcm << "";
    // Left to itself ffmpeg takes a single audio stream, so a second track needs explicit maps.
    // Any -map turns off the automatic choice, so the video must be mapped as well.
    QTest::newRow("two tracks copied") << "avi" << false << QStringList{"aac", "pcm_s16le"}
                                       << " -map 0:v:0 -map 0:a:0 -map 0:a:1" + copy + pcm << "";
    // Maps count tracks from 0 and the note counts from 1: the track skipped between 0:a:0 and
    // 0:a:2 is "audio track 2".
    QTest::newRow("one it cannot decode is left out")
        << "dnxhr" << false << QStringList{"aac", "none", "aac"}
        << " -map 0:v:0 -map 0:a:0 -map 0:a:2 -vcodec dnxhd -profile:v dnxhr_hq -pix_fmt "
           "yuv422p" +
               pcm
        << "Note: DNxHR does not keep this clip's audio track 2 (none: ffmpeg cannot decode it, "
           "so it is left out).";
    // -an takes the place of both maps and audio codec, and leaving out tracks on request is not
    // noted as a loss.
    QTest::newRow("no audio wanted")
        << "mpeg1" << true << QStringList{"aac", "aac"}
        << " -vcodec mpeg1video -b:v 3000k -vf scale=out_color_matrix=bt601:out_range=tv -aspect "
           "16:9 -s cif -an"
        << "";
}

void OutputFormatTest::mapsEveryAudioTrack() {
    QFETCH(QString, id);
    QFETCH(bool, noAudio);
    QFETCH(QStringList, tracks);
    JobOptions options = onlyFormat(id);
    options.noAudio = noAudio;
    // The first track's codec also goes into audioCodec, so that field and the track list describe
    // the same clip.
    MediaInfo input = source(1920, 1080, "yuv420p", tracks.first());
    input.audioTracks.clear();
    for (const QString& codec : tracks) {
        input.audioTracks << AudioTrack{codec, 2};
    }

    const SourceFit fit = SourceFit::of(CreateArgsList({"/v/clip.mp4"}, options).first(), input);

    QTEST(optionsOf(fit.job), "options");
    QTEST(fit.lostNote, "lostNote");
}

void OutputFormatTest::readsBitDepthFromPixelFormat_data() {
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<int>("bits");

    QTest::newRow("yuv420p") << "yuv420p" << 8;
    QTest::newRow("yuv422p10le") << "yuv422p10le" << 10;
    // The depth is the 10 after the zero; the name has no chroma digits like 422 before it.
    QTest::newRow("p010le") << "p010le" << 10;
    QTest::newRow("yuv444p12be") << "yuv444p12be" << 12;
    // 48 counts the bits of a whole pixel: three channels of 16.
    QTest::newRow("rgb48le") << "rgb48le" << 16;
    // An empty pixel format counts as 8-bit, so an unknown source is not treated as deep.
    QTest::newRow("unknown") << "" << 8;
}

void OutputFormatTest::readsBitDepthFromPixelFormat() {
    MediaInfo info;
    QFETCH(QString, pixelFormat);
    info.pixelFormat = pixelFormat;
    QTEST(info.bitDepth(), "bits");
}

// For every format and every property a clip may have, the job's note names the property
// exactly when the format table says the format does not keep it.
void OutputFormatTest::notesWhatTheTableSaysIsLost_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<MediaInfo>("clip");
    QTest::addColumn<Keeps>("property");
    QTest::addColumn<QString>("named");
    struct Property {
        const char* name;
        Keeps keeps;
        // The start of the note's wording for this property, up to its bracket or colour name, so
        // the match tells HLG from Display P3 although both share Keeps::ColourSpace.
        QString named;
        std::function<void(MediaInfo&)> give;
    };
    const QList<Property> properties = {
        {"timecode", Keeps::Timecode, "timecode (",
         [](MediaInfo& info) {
             info.timecode = "01:00:00:00";
         }},
        {"recording date", Keeps::RecordingDate, "recording date (",
         [](MediaInfo& info) {
             info.creationTime = "2024-05-01T10:20:30.000000Z";
         }},
        {"HLG", Keeps::ColourSpace, "colour space (BT.2020 HLG",
         [](MediaInfo& info) {
             info.colourPrimaries = "bt2020";
             info.colourTransfer = "arib-std-b67";
             info.colourMatrix = "bt2020nc";
         }},
        {"Display P3", Keeps::ColourSpace, "colour space (Display P3",
         [](MediaInfo& info) {
             // Primaries alone must be enough for the note to name Display P3; transfer and matrix
             // stay unset.
             info.colourPrimaries = "smpte432";
         }},
    };
    // Rows come from the table itself, so a new format is covered here without an edit: eleven
    // formats and four properties give 44 rows.
    for (const OutputFormat& format : outputFormats()) {
        for (const Property& property : properties) {
            // A fresh clip for each row, so that it carries one property and an earlier one cannot
            // cause the note.
            MediaInfo clip = source(1920, 1080, "yuv420p", "aac");
            property.give(clip);
            QTest::newRow(qPrintable(format.id + ", " + property.name))
                << format.id << clip << property.keeps << property.named;
        }
    }
}

void OutputFormatTest::notesWhatTheTableSaysIsLost() {
    QFETCH(QString, id);
    QFETCH(MediaInfo, clip);
    QFETCH(Keeps, property);
    QFETCH(QString, named);
    const SourceFit fit = SourceFit::of(jobFor(id), clip);
    // != works as an exclusive or: it fails both when a kept property is named and when a lost one
    // is not.
    QVERIFY2(fit.lostNote.contains(named) != keeps(findOutputFormat(id)->keeps, property),
             qPrintable(fit.lostNote));
}

// Runs on a QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(OutputFormatTest)
#include "OutputFormatTest.moc"
