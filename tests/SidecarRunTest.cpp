// What the camera wrote beside a clip and in its data tracks, through the real engine and the
// real ffmpeg into every format, read back with MediaInfo and ffprobe: the sidecar's timecode,
// camera and lens as tags where the format holds them and named in the note where not, the
// notes of slow motion and log footage, the stream's timecode kept against a sidecar's, a
// sidecar that is not well-formed set aside, and GoPro's telemetry kept by the MOV copy.
#include "CameraTags.h"
#include "JobTable.h"
#include "OutputFormat.h"
#include "OutputKinds.h"
#include "RunDefaults.h"
#include "RunRecorder.h"
#include "SourceFit.h"
#include "TestMedia.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Reelprep;

// Qt Test runs these slots in the order they are declared, and calls each slot ending in _data
// first, to build the table whose rows the slot of the same name then runs on one by one. Some
// tests run the engine on a generated clip and read the output back; the others hand plain values
// to SourceFit::of and look only at the arguments and notes it returns. Both sorts work on
// one-format jobs from CreateArgsList, save the malformed-sidecar test, which loops over its jobs.
class SidecarRunTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void carriesSidecarFactsWhereFormatCan_data();
    void carriesSidecarFactsWhereFormatCan();
    void keepsStreamTimecodeAgainstSidecar();
    void setsAsideSidecarThatIsNotWellFormed();
    void takesSidecarTimecodeTheRateCanStartAt_data();
    void takesSidecarTimecodeTheRateCanStartAt();
    void comparesStreamTimecodeAtItsRate();
    void writesOnlyPlainCameraNames_data();
    void writesOnlyPlainCameraNames();
    void namesLogFootageFromStreamTag_data();
    void namesLogFootageFromStreamTag();
    void mapsDataTracksTheMovCopyHolds_data();
    void mapsDataTracksTheMovCopyHolds();
    void keepsTelemetryInMovCopyOnly_data();
    void keepsTelemetryInMovCopyOnly();
};

namespace {

const QByteArray SlowLogSidecar = R"(<?xml version="1.0" encoding="UTF-8"?>
<NonRealTimeMeta xmlns="urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.20">
  <Duration value="25"/>
  <LtcChangeTable tcFps="25" halfStep="false">
    <LtcChange frameCount="0" value="21553713" status="increment"/>
    <LtcChange frameCount="24" value="20563713" status="end"/>
  </LtcChangeTable>
  <VideoFormat>
    <VideoFrame videoCodec="AVC_1920_1080_HP@L42" captureFps="100p" formatFps="25p"/>
  </VideoFormat>
  <Device manufacturer="Sony" modelName="ILCE-7SM3" serialNo="1234567"/>
  <Lens modelName="FE 24-70mm F2.8 GM"/>
  <AcquisitionRecord>
    <Group name="CameraUnitMetadataSet">
      <Item name="CaptureGammaEquation" value="s-log3-cine"/>
      <Item name="CaptureColorPrimaries" value="s-gamut3-cine"/>
    </Group>
  </AcquisitionRecord>
</NonRealTimeMeta>
)";

// Every tag MediaInfo reads in any track of the file, by its name in lower case ("make",
// "lens_model", "timecode_firstframe"): each container names them its own way.
QHash<QString, QString> mediaInfoTags(const QString& path) {
    QByteArray output;
    TestMedia::runProgram("mediainfo", {"--Output=JSON", path}, &output);
    QHash<QString, QString> tags;
    // Keeps the first string found under a name, so an earlier track wins over a later one and a
    // track's own fields win over its "extra" ones. Nested objects are not strings and are passed
    // over here, which is why "extra" is taken in a call of its own.
    const auto take = [&tags](const QJsonObject& object) {
        for (auto entry = object.begin(); entry != object.end(); ++entry) {
            if (entry.value().isString() && !tags.contains(entry.key().toLower())) {
                tags.insert(entry.key().toLower(), entry.value().toString());
            }
        }
    };
    // Output that does not parse as JSON, or has no media object, ends as an empty array here, and
    // the caller gets an empty hash.
    const QJsonArray tracks =
        QJsonDocument::fromJson(output).object().value("media").toObject().value("track").toArray();
    for (const auto& track : tracks) {
        take(track.toObject());
        take(track.toObject().value("extra").toObject());
    }
    return tags;
}

// ffprobe's tags of the data streams ("gpmd", "tmcd"), in order.
QStringList dataTags(const QString& path) {
    QByteArray output;
    TestMedia::runProgram("ffprobe",
                          {"-v", "error", "-select_streams", "d", "-show_entries",
                           "stream=codec_tag_string", "-of", "json", path},
                          &output);
    QStringList tags;
    // A stream without a tag still adds an empty string, so the length of the list is the number
    // of data streams.
    for (const auto& stream : QJsonDocument::fromJson(output).object().value("streams").toArray()) {
        tags << stream.toObject().value("codec_tag_string").toString();
    }
    return tags;
}

// The camera's Sony clip, C0001.MP4 with its C0001M01.XML beside it; a stream timecode when
// given.
QString sonyClip(const QTemporaryDir& card, const QByteArray& sidecar,
                 const QString& timecode = {}) {
    TestMedia::ClipSpec clip;
    clip.width = 320;
    clip.height = 180;
    clip.timecode = timecode;
    QString input = card.filePath("C0001.MP4");
    // A failure is told by an empty path, because QVERIFY returns without a value and cannot stand
    // in a function that returns a string. Callers therefore check the path before they use it.
    if (!TestMedia::copyClip(input, clip) ||
        !TestMedia::writeFile(card.filePath("C0001M01.XML"), sidecar)) {
        return {};
    }
    return input;
}

// A clip as the prober tells of it before a job is fitted, for the rules on plain values.
MediaInfo probedClip() {
    // Rate, timecode, transfer and tracks stay at their defaults; each test sets just the ones its
    // rule reads.
    MediaInfo input;
    input.readable = true;
    input.hasVideo = true;
    return input;
}

// Runs the jobs to their end with default settings apart from the probe helper, so that the
// record's summary, log and results are complete when this returns.
RunRecord runAsFrontEndsDo(const QList<Job>& jobs) {
    RunSettings settings;
    settings.probeHelperProgram = RunDefaults::probeHelper();
    return runToEnd(jobs, settings);
}

} // namespace

void SidecarRunTest::initTestCase() {
    // A skip here ends the whole run, including the tests on plain values that never call
    // mediainfo.
    if (QStandardPaths::findExecutable("mediainfo").isEmpty()) {
        QSKIP("mediainfo is not installed (Debian: apt-get install mediainfo)");
    }
}

void SidecarRunTest::carriesSidecarFactsWhereFormatCan_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("timecode"); // as MediaInfo reads it; empty: none written
    QTest::addColumn<bool>("camera");      // make and model written
    QTest::addColumn<bool>("lens");        // the lens written
    QTest::addColumn<QString>("note");     // what the note says it cannot carry

    // These are fragments of the lost note. A row joins them with "; " in the order timecode,
    // camera, lens, and since the test looks for the joined text as one piece, that order is part
    // of what is checked.
    const QString camera = "camera (Sony ILCE-7SM3; DNxHR, ProRes or FFV1 keep it)";
    const QString lens = "lens (FE 24-70mm F2.8 GM; FFV1 keeps it)";
    const QString timecode = "timecode (13:37:55:21; DNxHR, ProRes or FFV1 keep it)";
    QTest::newRow("AVI copy") << "avi"
                              << "" << false << false << timecode + "; " + camera + "; " + lens;
    QTest::newRow("MOV copy") << "mov"
                              << "13:37:55:21" << true << false << lens;
    QTest::newRow("HuffYUV") << "huffyuv"
                             << "" << false << false << timecode + "; " + camera + "; " + lens;
    QTest::newRow("FFVHuff") << "ffvhuff"
                             << "" << false << false << timecode + "; " + camera + "; " + lens;
    QTest::newRow("DNxHR") << "dnxhr"
                           << "13:37:55:21" << true << false << lens;
    QTest::newRow("ProRes") << "prores"
                            << "13:37:55:21" << true << false << lens;
    // The one row with nothing lost: its empty note asks for an empty lost note, not just for one
    // without these names.
    QTest::newRow("FFV1") << "ffv1"
                          << "13:37:55:21" << true << true << "";
    // The timecode survives here without the camera's names, so the two are separate columns. The
    // hint also differs from the one in the rows above: it offers the other proxy formats, not
    // DNxHR, ProRes or FFV1.
    QTest::newRow("MPEG-1 proxy: in its GOP headers")
        << "mpeg1"
        << "13:37:55:21" << false << false
        << "camera (Sony ILCE-7SM3; DNxHR LB or ProRes Proxy keep it); " + lens;
    QTest::newRow("DNxHR LB") << "dnxhr-lb"
                              << "13:37:55:21" << true << false << lens;
    QTest::newRow("ProRes Proxy") << "prores-proxy"
                                  << "13:37:55:21" << true << false << lens;
}

void SidecarRunTest::carriesSidecarFactsWhereFormatCan() {
    QFETCH(QString, id);
    QFETCH(QString, timecode);
    QFETCH(bool, camera);
    QFETCH(bool, lens);
    QFETCH(QString, note);
    QTemporaryDir card;
    const QString input = sonyClip(card, SlowLogSidecar);
    QVERIFY(!input.isEmpty());
    // Given on its own, the clip's sidecar is found by Sony's name for it.
    const QList<Job> jobs = CreateArgsList({input}, onlyFormat(id));

    const RunRecord record = runAsFrontEndsDo(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(800)));
    const QHash<QString, QString> tags = mediaInfoTags(jobs.first().output);
    // A tag that is missing from the hash gives a null string, which compares equal to the empty
    // one. The same comparison thus proves a tag's value in some rows and its absence in others.
    QCOMPARE(tags.value("timecode_firstframe"), timecode);
    QCOMPARE(tags.value("make"), camera ? QString("Sony") : QString());
    QCOMPARE(tags.value("model"), camera ? QString("ILCE-7SM3") : QString());
    QCOMPARE(tags.value("lens_model"), lens ? QString("FE 24-70mm F2.8 GM") : QString());
    // ffprobe reads the same tags (Matroska's in capitals).
    const QJsonObject probed = TestMedia::formatTags(jobs.first().output);
    // Tries the key as given, then in capitals, and gives an empty string when neither is there.
    const auto probedTag = [&probed](const QString& key) {
        return probed.value(key).toString(probed.value(key.toUpper()).toString());
    };
    QCOMPARE(probedTag("make"), camera ? QString("Sony") : QString());
    QCOMPARE(probedTag("model"), camera ? QString("ILCE-7SM3") : QString());
    QCOMPARE(probedTag("lens_model"), lens ? QString("FE 24-70mm F2.8 GM") : QString());
    const QString lostNote = record.results.first().lostNote;
    // An empty expectation demands that nothing was lost; any other is looked for inside the note,
    // which may say more around it.
    QVERIFY2(note.isEmpty() ? lostNote.isEmpty() : lostNote.contains(note), qPrintable(lostNote));
    // These two log lines are expected for every format, whatever the container could hold: 100
    // fps played at 25 gives the factor 4.
    QVERIFY2(record.log.contains("this clip is slow motion: the camera recorded it at 100 fps to "
                                 "play at 25 fps (4 times slower)"),
             qPrintable(record.log));
    QVERIFY(record.log.contains("this clip is log footage (s-log3-cine in s-gamut3-cine, as its "
                                "camera's sidecar says)"));
}

void SidecarRunTest::keepsStreamTimecodeAgainstSidecar() {
    QTemporaryDir card;
    // The stream's timecode must differ from the sidecar's 13:37:55:21, or the output could not
    // show which of the two was kept.
    const QString input = sonyClip(card, SlowLogSidecar, "10:00:00:00");
    QVERIFY(!input.isEmpty());
    // As a card's listing gives it: the sidecar named in the input.
    const QString sidecar = card.filePath("C0001M01.XML");
    // Under its new name the sidecar no longer matches Sony's pattern for the clip, so the facts
    // can reach the job only through the input's sidecar field set below.
    QVERIFY(QFile::rename(sidecar, card.filePath("elsewhere.xml")));
    InputFile file(input, card.path());
    file.sidecar = card.filePath("elsewhere.xml");
    const QList<Job> jobs = CreateArgsList(QList<InputFile>{file}, onlyFormat("mov"));

    const RunRecord record = runAsFrontEndsDo(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(800)));
    QCOMPARE(mediaInfoTags(jobs.first().output).value("timecode_firstframe"),
             QString("10:00:00:00"));
    // Losing on the timecode does not discard the rest of the sidecar: the camera's make is still
    // written from it.
    QCOMPARE(mediaInfoTags(jobs.first().output).value("make"), QString("Sony"));
    QVERIFY2(record.log.contains("the clip's stream starts at timecode 10:00:00:00 and its "
                                 "camera's sidecar (elsewhere.xml) says 13:37:55:21; the output "
                                 "keeps the stream's"),
             qPrintable(record.log));
}

void SidecarRunTest::setsAsideSidecarThatIsNotWellFormed() {
    QTemporaryDir card;
    QByteArray broken = SlowLogSidecar;
    broken.replace("</Group>", "</Item>");
    const QString input = sonyClip(card, broken);
    QVERIFY(!input.isEmpty());
    const QList<Job> jobs = CreateArgsList({input}, outputKinds(true, true, false));

    const RunRecord record = runAsFrontEndsDo(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(800)));
    QVERIFY2(record.log.contains("the camera's sidecar \"" + card.filePath("C0001M01.XML") +
                                 "\" is not well-formed XML (line 17"),
             qPrintable(record.log));
    QVERIFY(record.log.contains("it is ignored."));
    QVERIFY(!record.log.contains("slow motion"));
    // The clip has no timecode of its own here, so a first-frame timecode in an output could only
    // have come from the broken sidecar.
    for (const Job& job : jobs) {
        QVERIFY(!mediaInfoTags(job.output).contains("make"));
        QVERIFY(!mediaInfoTags(job.output).contains("timecode_firstframe"));
    }
}

void SidecarRunTest::takesSidecarTimecodeTheRateCanStartAt_data() {
    QTest::addColumn<QString>("rate");     // the probed clip's; empty: not told
    QTest::addColumn<QString>("timecode"); // the sidecar's
    QTest::addColumn<int>("countedAt");    // the frames a second the sidecar counts
    QTest::addColumn<QString>("written");  // empty: none

    QTest::newRow("25 fps") << "25/1"
                            << "13:37:55:21" << 25 << "13:37:55:21";
    QTest::newRow("drop-frame at 29.97") << "30000/1001"
                                         << "10:37:02;01" << 30 << "10:37:02;01";
    // The semicolon before the frames marks drop-frame counting. Frame 30 exists here because the
    // count runs to 60 a second; at 30 a second the last frame would be 29.
    QTest::newRow("drop-frame at 59.94, half steps") << "60000/1001"
                                                     << "01:00:10;30" << 60 << "01:00:10;30";
    QTest::newRow("50p, half steps") << "50/1"
                                     << "10:00:00:48" << 50 << "10:00:00:48";
    // The sidecar counts half as many frames as the clip has, so its frame number is doubled: 24
    // becomes 48.
    QTest::newRow("50p counted at 25") << "50/1"
                                       << "10:00:00:24" << 25 << "10:00:00:48";
    // Doubling must keep the drop-frame rule. Minute 01 skips frames 00 and 01 when counted at 30,
    // and 00 to 03 when counted at 60, so ;02 and ;04 are both the first frame of that minute.
    QTest::newRow("59.94p counted at 30, drop-frame") << "60000/1001"
                                                      << "10:01:00;02" << 30 << "10:01:00;04";
    QTest::newRow("drop-frame at 25") << "25/1"
                                      << "10:00:00;02" << 30 << "";
    // Drop-frame numbers make up for the gap between 30 and 30000/1001 frames a second. At exactly
    // 30 there is no gap, so the timecode is refused although its count matches the rate.
    QTest::newRow("drop-frame at 30") << "30/1"
                                      << "10:00:00;02" << 30 << "";
    QTest::newRow("frames past 25 fps") << "25/1"
                                        << "10:00:00:29" << 30 << "";
    // Only a slower count is converted. One that is faster than the clip is refused, not halved,
    // even where the half, here 24, would be a whole frame.
    QTest::newRow("half steps at 25 fps") << "25/1"
                                          << "10:00:00:48" << 50 << "";
    // With no rate to hold it against, the sidecar's timecode is taken as it stands.
    QTest::newRow("rate not told") << ""
                                   << "10:00:00:29" << 30 << "10:00:00:29";
}

// ffmpeg would write another time than the sidecar's, or none, for a count the rate has not.
void SidecarRunTest::takesSidecarTimecodeTheRateCanStartAt() {
    QFETCH(QString, rate);
    QFETCH(QString, timecode);
    QFETCH(int, countedAt);
    QFETCH(QString, written);
    MediaInfo input = probedClip();
    input.frameRate = FrameRate::parse(rate);
    CameraSidecar sidecar;
    sidecar.path = "/card/C0001M01.XML";
    sidecar.timecode = timecode;
    sidecar.timecodeFps = countedAt;
    // The test creates no file at this path; the job only supplies the arguments that
    // SourceFit::of then fits to the probed values.
    const Job job = CreateArgsList(QStringList{"/card/C0001.MP4"}, onlyFormat("mov")).first();

    const SourceFit fit = SourceFit::of(job, input, sidecar);

    const QStringList arguments = fit.job.arguments;
    const qsizetype option = arguments.indexOf("-timecode");
    // The value is the element right after the option. Without the option the result is empty,
    // which is what the refused rows expect.
    QCOMPARE(option >= 0 ? arguments.value(option + 1) : QString(), written);
    // A refused timecode must be explained in exactly one note, and an accepted one must not bring
    // up that note at all.
    QCOMPARE(fit.notes.filter("no timecode is written from it").size(), written.isEmpty() ? 1 : 0);
    // CameraTags::startTimecode has to give the same answer as the fitted arguments, the empty one
    // for a refusal included.
    QCOMPARE(CameraTags::startTimecode(input, sidecar), written);
}

// At 50p a count at 25 is the stream's at twice its frames: the same start, no disagreement.
void SidecarRunTest::comparesStreamTimecodeAtItsRate() {
    MediaInfo input = probedClip();
    input.frameRate = FrameRate::parse(u"50/1");
    input.timecode = "10:00:00:48";
    CameraSidecar sidecar;
    sidecar.path = "/card/C0001M01.XML";
    sidecar.timecode = "10:00:00:24";
    sidecar.timecodeFps = 25;
    const Job job = CreateArgsList(QStringList{"/card/C0001.MP4"}, onlyFormat("mov")).first();
    // Frame 24 counted at 25 is frame 48 at 50p, equal to the stream's, so no note may speak of a
    // timecode.
    QCOMPARE(SourceFit::of(job, input, sidecar).notes.filter("timecode").size(), 0);
    // One frame less in the sidecar is 23 doubled, 46 against the stream's 48. The note has to
    // quote the converted 46 and not the 23 that the sidecar holds.
    sidecar.timecode = "10:00:00:23";
    QCOMPARE(SourceFit::of(job, input, sidecar)
                 .notes
                 .filter("sidecar (C0001M01.XML) says 10:00:00:46; the output keeps the "
                         "stream's")
                 .size(),
             1);
}

void SidecarRunTest::writesOnlyPlainCameraNames_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("written");

    QTest::newRow("a model") << "ILCE-7SM3" << true;
    QTest::newRow("spaces, dots, a slash and brackets") << "PXW-FX9 V2.0 (A/B)" << true;
    // On its own, -y is an ffmpeg option, the one that overwrites outputs without asking.
    QTest::newRow("an option's dash first") << "-y" << false;
    QTest::newRow("another tag after it") << "FX3:title=x" << false;
    QTest::newRow("a quote") << "FX3\"" << false;
    // This row shows that 65 characters are refused; the characters themselves are plain, so the
    // length alone decides.
    QTest::newRow("longer than a model name") << QString(65, 'A') << false;
    QTest::newRow("not ASCII") << "Caméra" << false;
}

// Each value is one element either way; a form no camera writes is left out altogether.
void SidecarRunTest::writesOnlyPlainCameraNames() {
    QFETCH(QString, model);
    QFETCH(bool, written);
    const MediaInfo input = probedClip();
    CameraSidecar sidecar;
    sidecar.manufacturer = "Sony";
    sidecar.modelName = model;
    const Job job = CreateArgsList(QStringList{"/card/C0001.MP4"}, onlyFormat("prores")).first();

    const QStringList arguments = SourceFit::of(job, input, sidecar).job.arguments;

    // On a string list, contains asks for a whole element, so the model must stand complete and
    // unchanged behind "model=".
    QCOMPARE(arguments.contains("model=" + model), written);
    // The names are judged one by one: a refused model does not take the make with it.
    QVERIFY(arguments.contains("make=Sony"));
    // Unlike contains, filter matches inside an element and so finds a model written in some
    // altered form. It would count a lens_model= element as well, which is why the sidecar here
    // names no lens.
    QCOMPARE(arguments.filter("model=").size(), written ? 1 : 0);
}

void SidecarRunTest::namesLogFootageFromStreamTag_data() {
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<bool>("log");

    QTest::newRow("logarithmic 100:1") << "log100" << true;
    QTest::newRow("logarithmic 316:1") << "log316" << true;
    // HLG, like the two log transfers, is a curve other than BT.709's, but it must not be
    // announced as log footage.
    QTest::newRow("HLG is not log") << "arib-std-b67" << false;
    QTest::newRow("BT.709") << "bt709" << false;
    QTest::newRow("untagged") << "" << false;
}

// No camera lets ffmpeg's encoders write these tags as cameras do; the rule reads the probe.
void SidecarRunTest::namesLogFootageFromStreamTag() {
    QFETCH(QString, transfer);
    QFETCH(bool, log);
    MediaInfo input = probedClip();
    input.colourTransfer = transfer;
    const Job job = CreateArgsList(QStringList{"/v/clip.mp4"}, onlyFormat("dnxhr")).first();
    const QString note = "Note: this clip is log footage (its stream is tagged with the log "
                         "transfer " +
                         transfer + ")";
    // No sidecar is passed, so the stream's tag is the only thing the note can come from.
    const QStringList notes = SourceFit::of(job, input).notes;
    QCOMPARE(notes.filter(note).size(), log ? 1 : 0);
    // The broader search catches a second note about log footage in other words, and one given for
    // a transfer that is not log.
    QCOMPARE(notes.filter("log footage").size(), log ? 1 : 0);
}

void SidecarRunTest::mapsDataTracksTheMovCopyHolds_data() {
    QTest::addColumn<QStringList>("tracks"); // the input's data tracks
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("maps"); // empty: ffmpeg's own choice of streams
    QTest::addColumn<QString>("note");

    // The number in 0:d:1 counts data streams alone, from zero: tmcd is 0 and gpmd is 1. Once
    // ffmpeg is given any -map it stops choosing streams by itself, so picture and sound have to
    // be mapped along with the telemetry.
    QTest::newRow("telemetry after the timecode track")
        << QStringList{"tmcd", "gpmd"} << "mov"
        << "-map 0:v:0 -map 0:a:0 -map 0:d:1 -c:d copy"
        << "";
    // The track is neither mapped nor reported as lost, so a job whose only data track is the
    // timecode keeps ffmpeg's own choice of streams.
    QTest::newRow("a timecode track alone: the timecode") << QStringList{"tmcd"} << "mov"
                                                          << ""
                                                          << "";
    // The track that cannot be kept still takes up index 0, so the telemetry is mapped as 0:d:1
    // and not renumbered.
    QTest::newRow("a track no format holds")
        << QStringList{"rtmd", "gpmd"} << "mov"
        << "-map 0:v:0 -map 0:a:0 -map 0:d:1 -c:d copy"
        << "data tracks (rtmd; ffmpeg copies them into no format here)";
    // The empty string stands for a track without a codec tag. Each kind gets its own entry in the
    // lost note, because one can be kept by another format and the other cannot.
    QTest::newRow("AVI names both kinds")
        << QStringList{"gpmd", ""} << "avi"
        << ""
        << "data tracks (GoPro telemetry gpmd; MOV keeps it); data tracks (an untagged one; "
           "ffmpeg copies them into no format here)";
}

void SidecarRunTest::mapsDataTracksTheMovCopyHolds() {
    QFETCH(QStringList, tracks);
    QFETCH(QString, id);
    QFETCH(QString, maps);
    QFETCH(QString, note);
    MediaInfo input = probedClip();
    input.hasAudio = true;
    // One audio track, to match the single 0:a:0 in the expected maps.
    input.audioTracks = {AudioTrack{"aac", 2}};
    input.dataTracks = tracks;
    const Job job = CreateArgsList(QStringList{"/v/GX010042.MP4"}, onlyFormat(id)).first();

    const SourceFit fit = SourceFit::of(job, input);

    // Joined into one line, the maps can be checked as an unbroken run of arguments, their order
    // included.
    const QString line = fit.job.arguments.join(' ');
    QVERIFY2(maps.isEmpty() ? !line.contains("-map") : line.contains(maps), qPrintable(line));
    QVERIFY2(note.isEmpty() ? fit.lostNote.isEmpty() : fit.lostNote.contains(note),
             qPrintable(fit.lostNote));
}

void SidecarRunTest::keepsTelemetryInMovCopyOnly_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("data"); // the output's data tracks
    QTest::addColumn<QString>("note");

    QTest::newRow("MOV copy keeps it") << "mov" << QStringList{"gpmd"} << "";
    QTest::newRow("AVI copy names it")
        << "avi" << QStringList{} << "data tracks (GoPro telemetry gpmd; MOV keeps it)";
    QTest::newRow("DNxHR names it")
        << "dnxhr" << QStringList{} << "data tracks (GoPro telemetry gpmd; MOV keeps it)";
    QTest::newRow("the proxy names it")
        << "prores-proxy" << QStringList{} << "data tracks (GoPro telemetry gpmd; MOV keeps it)";
}

void SidecarRunTest::keepsTelemetryInMovCopyOnly() {
    QFETCH(QString, id);
    QFETCH(QStringList, data);
    QFETCH(QString, note);
    QTemporaryDir card;
    const QString input = card.filePath("GX010042.MOV");
    TestMedia::ClipSpec gopro;
    gopro.container = "mov";
    gopro.telemetry = true;
    QVERIFY(TestMedia::copyClip(input, gopro));
    // Makes sure the generated clip really carries telemetry; otherwise the rows that expect no
    // data tracks would pass without proving anything.
    QCOMPARE(dataTags(input), QStringList{"gpmd"});
    const QList<Job> jobs = CreateArgsList({input}, onlyFormat(id));

    const RunRecord record = runAsFrontEndsDo(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(800)));
    // The whole list is compared, so an additional data track in the output fails the row just as
    // a missing one does.
    QCOMPARE(dataTags(jobs.first().output), data);
    // Sound is checked because mapping the telemetry by hand means mapping the audio by hand too,
    // and forgetting it would leave a silent output.
    QVERIFY(TestMedia::audioStream(jobs.first().output).contains("codec_name"));
    const QString lostNote = record.results.first().lostNote;
    QVERIFY2(note.isEmpty() ? lostNote.isEmpty() : lostNote.contains(note), qPrintable(lostNote));
}

// The guiless main sets up a QCoreApplication, so the test needs no display. The moc include after
// it is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(SidecarRunTest)
#include "SidecarRunTest.moc"
