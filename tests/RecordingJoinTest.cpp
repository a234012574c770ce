// A recording the camera split into parts, joined back by the real engine and the real ffmpeg:
// continuous recordings are split at their keyframes as cameras split them (the frame counter
// of the test pattern, a continuous tone, a timecode track), and every output of the joined
// parts is compared with the recording before the split. Parts that do not continue each other
// stay apart. And the rule that decides it, on probed facts alone.
#include "JobTable.h"
#include "OutputFormat.h"
#include "OutputKinds.h"
#include "PartsAgreement.h"
#include "RunRecorder.h"
#include "TestMedia.h"
#include "checks/DiskGuard.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace Reelprep;

class RecordingJoinTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void joinsThroughEveryFormat_data();
    void joinsThroughEveryFormat();
    void joinsTransportStreamParts();
    void readsPartsWhateverTheirNames_data();
    void readsPartsWhateverTheirNames();
    void preparesApartNamesTheListCannotHold();
    void keepsDisagreeingPartsApart_data();
    void keepsDisagreeingPartsApart();
    void decodesOnceAndVerifiesTheWholeRecording_data();
    void decodesOnceAndVerifiesTheWholeRecording();
    void diskGuardCountsEveryPart();
    void stopsAStalledJoinNamingItsParts();
    void copiesTheCamerasProxies_data();
    void copiesTheCamerasProxies();
    void agreement_data();
    void agreement();

private:
    QTemporaryDir m_folder;
    QString m_pattern;          // the test pattern and a tone, in an MP4 with AAC
    QString m_flash;            // a flash and a beep after the second join, MOV with PCM
    QStringList m_patternParts; // m_pattern split in three
    QStringList m_flashParts;   // m_flash split in three
    TestMedia::ClipSpec m_patternClip;
    TestMedia::ClipSpec m_flashClip;
};

namespace {

constexpr int Rate = 25;
const QList<double> SplitSeconds{2.0, 4.0};
const qsizetype Joins = SplitSeconds.size();
// One audio frame: AAC's and PCM-in-MOV packets hold 1024 samples at 48 kHz, MP2's 1152 at
// 44.1 kHz.
constexpr double AudioFrameSeconds = 1152.0 / 44100.0;

TestMedia::ClipSpec recording() {
    TestMedia::ClipSpec clip;
    clip.seconds = 6.0;
    clip.keyframeEvery = Rate;
    clip.timecode = "01:00:00:00";
    clip.creationTime = "2024-05-01T10:00:00Z";
    return clip;
}

InputFile recordingOf(const QStringList& parts) {
    InputFile file(parts.first());
    file.laterParts = parts.mid(1);
    return file;
}

QString program(const QString& name, const QStringList& arguments) {
    QByteArray output;
    TestMedia::runProgram(name, arguments, &output);
    return QString::fromUtf8(output).trimmed();
}

// MPEG-TS lists its streams twice, in its program and on their own: the first line counts.
int decodedFrames(const QString& path) {
    return program("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                               "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path})
        .section('\n', 0, 0)
        .trimmed()
        .toInt();
}

// The sound as ffmpeg decodes it, in seconds.
double soundSeconds(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-f", "s16le", "-"});
    if (!ffmpeg.waitForFinished(60000)) {
        return -1.0;
    }
    const int rate = TestMedia::audioStream(path).value("sample_rate").toString().toInt();
    return rate > 0 ? double(ffmpeg.readAllStandardOutput().size()) / 2.0 / rate : -1.0;
}

// The decoded pictures' hashes, in order, without their times (AVI has its own).
QStringList pictureHashes(const QString& path) {
    QStringList hashes;
    const QString lines =
        program("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v:0", "-f", "framemd5", "-"});
    for (const QString& line : lines.split('\n')) {
        if (!line.startsWith('#')) {
            hashes << line.section(',', -1).trimmed();
        }
    }
    return hashes;
}

// As a reader finds it: the timecode track of a MOV, the video's tag in Matroska, the GOP
// headers of MPEG-1.
QString startTimecode(const QString& path) {
    QString tagged =
        TestMedia::videoStream(path).value("tags").toObject().value("timecode").toString();
    if (!tagged.isEmpty()) {
        return tagged;
    }
    return program("mediainfo", {"--Inform=Video;%TimeCode_FirstFrame%", path});
}

QList<Job> runnable(const QList<Job>& jobs) {
    QList<Job> kept;
    for (const Job& job : jobs) {
        if (!job.standsBy()) {
            kept << job;
        }
    }
    return kept;
}

} // namespace

Q_DECLARE_METATYPE(TestMedia::ClipSpec)
Q_DECLARE_METATYPE(QList<Reelprep::MediaInfo>)

void RecordingJoinTest::initTestCase() {
    QVERIFY(m_folder.isValid());
    m_patternClip = recording();
    m_pattern = m_folder.filePath("pattern.mp4");
    QVERIFY(TestMedia::makeClip(m_pattern, m_patternClip));
    m_patternParts =
        TestMedia::splitAt(m_pattern, SplitSeconds, m_folder.filePath("GX0.MP4"), m_patternClip);
    QCOMPARE(m_patternParts.size(), Joins + 1);

    m_flashClip = recording();
    m_flashClip.flashAndBeepAt = 4.6;
    m_flashClip.audioCodec = "pcm_s16le";
    m_flashClip.container = "mov";
    m_flash = m_folder.filePath("flash.mov");
    QVERIFY(TestMedia::makeClip(m_flash, m_flashClip));
    m_flashParts =
        TestMedia::splitAt(m_flash, SplitSeconds, m_folder.filePath("C.MOV"), m_flashClip);
    QCOMPARE(m_flashParts.size(), Joins + 1);
    for (const QString& part : m_patternParts + m_flashParts) {
        QCOMPARE(decodedFrames(part), 2 * Rate);
    }
}

void RecordingJoinTest::joinsThroughEveryFormat_data() {
    QTest::addColumn<QString>("id");
    for (const OutputFormat& format : outputFormats()) {
        QTest::newRow(qPrintable(format.id)) << format.id;
    }
}

// One output of the whole recording, named after its first part, with the recording's frames
// (the very pictures, for a copy), its sound within an audio frame per join, its timecode, and
// picture and sound in step after the joins.
void RecordingJoinTest::joinsThroughEveryFormat() {
    QFETCH(QString, id);
    QTemporaryDir out;
    JobOptions options = onlyFormat(id);
    options.outputDirectory = out.path();
    const QList<Job> jobs =
        CreateArgsList({recordingOf(m_patternParts), recordingOf(m_flashParts)}, options);
    const QList<Job> joined = runnable(jobs);
    QCOMPARE(joined.size(), 2);
    QVERIFY2(joined.first().commandLine().contains(
                 QStringLiteral("-i \"%1\" + \"%2\" + \"%3\"")
                     .arg(m_patternParts.at(0), m_patternParts.at(1), m_patternParts.at(2))),
             qPrintable(joined.first().commandLine()));

    const RunRecord record = runToEnd(jobs);

    // The later parts' jobs are done by the joined ones.
    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(1500)));
    QCOMPARE(record.summary.endMessage(), QString("Conversions are done!"));
    const QStringList written = QDir(out.path()).entryList(QDir::Files);
    QCOMPARE(written.size(), 2);
    const OutputFormat& format = *findOutputFormat(id);
    for (const QString& output : {joined.at(0).output, joined.at(1).output}) {
        QVERIFY2(QFileInfo::exists(output), qPrintable(output));
        QCOMPARE(decodedFrames(output), 6 * Rate);
        const double sound = soundSeconds(output);
        QVERIFY2(std::abs(sound - soundSeconds(m_pattern)) <= Joins * AudioFrameSeconds,
                 qPrintable(QString::number(sound)));
        if (keeps(format.keeps, Keeps::Timecode) &&
            (format.id != "mpeg1" || !QStandardPaths::findExecutable("mediainfo").isEmpty())) {
            QCOMPARE(startTimecode(output), QString("01:00:00:00"));
        }
    }
    // The camera's proxy, with none recorded, is made as a ProRes Proxy.
    if (format.copiesStream() && !format.readsCameraProxy()) {
        QCOMPARE(pictureHashes(joined.first().output), pictureHashes(m_pattern));
    }
    const TestMedia::FlashAndBeep source = TestMedia::flashAndBeep(m_flash);
    const TestMedia::FlashAndBeep output = TestMedia::flashAndBeep(joined.at(1).output);
    const double halfFrame = 0.5 / Rate;
    QVERIFY2(std::abs(output.flash - source.flash) <= halfFrame &&
                 std::abs(output.beep - source.beep) <= AudioFrameSeconds * Joins,
             qPrintable(QStringLiteral("flash %1 s, beep %2 s; in the recording %3 s, %4 s")
                            .arg(output.flash)
                            .arg(output.beep)
                            .arg(source.flash)
                            .arg(source.beep)));
}

namespace {

// An AVCHD camera's streams: MPEG-TS parts whose timestamps go on from part to part, as the
// segment muxer leaves them; `offset` starts the recording's timestamps that much later.
QStringList transportStreamParts(const QTemporaryDir& folder, const QString& stem, double offset) {
    TestMedia::ClipSpec clip = recording();
    clip.timecode.clear();
    clip.creationTime.clear();
    clip.container = "mts";
    // The whole recording, "STEM.mts", is kept beside its parts.
    const QString whole = folder.filePath(stem + ".mts");
    if (!TestMedia::makeClip(whole, clip)) {
        return {};
    }
    const QString pattern = folder.filePath(stem + "%d.MTS");
    if (TestMedia::runProgram("ffmpeg",
                              {"-v", "error", "-i", whole, "-map", "0", "-c", "copy",
                               "-output_ts_offset", QString::number(offset), "-f", "segment",
                               "-segment_time", "2", "-segment_format", "mpegts", pattern}) != 0) {
        return {};
    }
    return {folder.filePath(stem + "0.MTS"), folder.filePath(stem + "1.MTS"),
            folder.filePath(stem + "2.MTS")};
}

} // namespace

// MPEG-TS has no timecode track: its first timestamps tell that the parts go on, and a part
// whose timestamps start anew stays apart.
void RecordingJoinTest::joinsTransportStreamParts() {
    QTemporaryDir folder;
    const QStringList parts = transportStreamParts(folder, "0000", 0.0);
    const QStringList other = transportStreamParts(folder, "other", 100.0);
    QVERIFY(!parts.isEmpty() && !other.isEmpty());
    for (const QString& part : parts) {
        QCOMPARE(decodedFrames(part), 2 * Rate);
    }
    JobOptions options = outputKinds(true, true, true);
    options.formatHQ = "ffv1";
    options.outputDirectory = folder.filePath("out");
    const QList<Job> joined = CreateArgsList({recordingOf(parts)}, options);
    options.outputDirectory = folder.filePath("apart");
    const QList<Job> apart =
        CreateArgsList({recordingOf({parts.at(0), other.at(1), parts.at(2)})}, options);
    options.outputDirectory = folder.filePath("whole");
    const QList<Job> whole = CreateArgsList(QStringList{folder.filePath("0000.mts")}, options);

    const RunRecord record = runToEnd(joined + apart + whole);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(2000)));
    // Each output of the joined parts has the frames of the same output of the whole recording
    // (the MPEG-1 proxy of an MPEG-TS clip with AAC repeats its first frame, joined or not).
    const QList<Job> joinedJobs = runnable(joined);
    QCOMPARE(joinedJobs.size(), whole.size());
    QCOMPARE(decodedFrames(joinedJobs.first().output), 6 * Rate);
    for (qsizetype index = 0; index < whole.size(); ++index) {
        QCOMPARE(decodedFrames(joinedJobs.at(index).output), decodedFrames(whole.at(index).output));
    }
    QVERIFY2(record.log.contains(QStringLiteral("\"%1\" is not joined").arg(other.at(1))) &&
                 record.log.contains("first timestamp"),
             qPrintable(record.log));
    QCOMPARE(decodedFrames(apart.first().output), 2 * Rate);
}

void RecordingJoinTest::readsPartsWhateverTheirNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("quote") << "it's";
    QTest::newRow("a directive") << "x'\\nfile 'GX0";
    QTest::newRow("a protocol") << "data:text";
    QTest::newRow("backslash and dollar") << "a\\b $HOME";
}

// No name changes what ffmpeg reads: the parts come back whole, named as they are.
void RecordingJoinTest::readsPartsWhateverTheirNames() {
    QFETCH(QString, name);
    QTemporaryDir folder;
    QStringList parts;
    for (qsizetype index = 0; index < m_patternParts.size(); ++index) {
        parts << folder.filePath(name + QString::number(index + 1) + ".MP4");
        QVERIFY(QFile::copy(m_patternParts.at(index), parts.last()));
    }
    JobOptions options = onlyFormat("avi");
    options.outputDirectory = folder.filePath("out");
    const QList<Job> jobs = CreateArgsList({recordingOf(parts)}, options);

    const RunRecord record = runToEnd(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(1500)));
    QCOMPARE(decodedFrames(jobs.first().output), 6 * Rate);
}

// A line break ends a line of ffmpeg's list: such parts are prepared each on its own, and the
// note says why.
void RecordingJoinTest::preparesApartNamesTheListCannotHold() {
    QTemporaryDir folder;
    InputFile file(folder.filePath("GX01.MP4"));
    file.laterParts = {folder.filePath("GX02.MP4\nfile '/dev/zero'.MP4")};
    const QList<Job> jobs = CreateArgsList({file}, onlyFormat("avi"));
    QCOMPARE(jobs.size(), 2);
    for (const Job& job : jobs) {
        QVERIFY(job.setupError.isEmpty() && job.laterParts.isEmpty() && !job.standsBy());
        QVERIFY2(job.setupNote.contains("line break; each part is prepared on its own"),
                 qPrintable(job.setupNote));
    }
    QCOMPARE(jobs.at(1).input, file.laterParts.first());
}

void RecordingJoinTest::keepsDisagreeingPartsApart_data() {
    QTest::addColumn<TestMedia::ClipSpec>("second");
    QTest::addColumn<QString>("why");
    TestMedia::ClipSpec later = recording();
    later.timecode = "01:00:30:00";
    QTest::newRow("timecode jumps") << later << "timecode 01:00:32:00 does not continue";
    TestMedia::ClipSpec wider = recording();
    wider.width = 352;
    QTest::newRow("frame size") << wider << "frame size (352x180)";
    TestMedia::ClipSpec faster = recording();
    faster.framesPerSecond = 30;
    faster.keyframeEvery = 30;
    QTest::newRow("frame rate") << faster << "frame rate (30)";
    TestMedia::ClipSpec silent = recording();
    silent.withAudio = false;
    QTest::newRow("sound") << silent << "sound (no sound)";
    TestMedia::ClipSpec untimed = recording();
    untimed.timecode.clear();
    untimed.creationTime = "2024-05-01T11:00:00Z";
    QTest::newRow("recording time") << untimed << "recording time";
}

// The second part comes from another recording: the first part is prepared alone and the
// second and third each on their own, named after themselves, each with a note why.
void RecordingJoinTest::keepsDisagreeingPartsApart() {
    QFETCH(TestMedia::ClipSpec, second);
    QFETCH(QString, why);
    QTemporaryDir folder;
    const QString other = folder.filePath("other.mp4");
    QVERIFY(TestMedia::makeClip(other, second));
    const QStringList otherParts =
        TestMedia::splitAt(other, SplitSeconds, folder.filePath("O.MP4"), second);
    QVERIFY(!otherParts.isEmpty());
    // Where the second part has no timecode, neither has the recording: its time tells.
    TestMedia::ClipSpec first = recording();
    first.timecode = second.timecode.isEmpty() ? QString() : first.timecode;
    QStringList parts =
        TestMedia::splitAt(m_pattern, SplitSeconds, folder.filePath("P.MP4"), first);
    QCOMPARE(parts.size(), otherParts.size());
    parts[1] = otherParts.at(1);
    JobOptions options = onlyFormat("avi");
    options.outputDirectory = folder.filePath("out");
    const QList<Job> jobs = CreateArgsList({recordingOf(parts)}, options);
    QCOMPARE(jobs.size(), 3);

    const RunRecord record = runToEnd(jobs);

    QCOMPARE(record.summary.succeeded, 3);
    QVERIFY2(record.log.contains(QStringLiteral("\"%1\" is not joined").arg(parts.at(1))) &&
                 record.log.contains(why),
             qPrintable(record.log));
    QCOMPARE(decodedFrames(jobs.at(0).output), 2 * Rate);
    QCOMPARE(decodedFrames(jobs.at(1).output), 2 * second.framesPerSecond);
    QCOMPARE(decodedFrames(jobs.at(2).output), 2 * Rate);
}

// Decode once reads the joined parts in one ffmpeg for all three outputs, and the thorough
// check compares the lossless output's every frame with the whole recording's.
void RecordingJoinTest::decodesOnceAndVerifiesTheWholeRecording_data() {
    QTest::addColumn<bool>("decodeOnce");
    QTest::newRow("decode once") << true;
    // The thorough check then decodes the joined parts itself.
    QTest::newRow("apart") << false;
}

void RecordingJoinTest::decodesOnceAndVerifiesTheWholeRecording() {
    QFETCH(bool, decodeOnce);
    QTemporaryDir out;
    JobOptions options = outputKinds(true, true, true);
    options.formatCopy = "mov";
    options.formatHQ = "ffv1";
    options.formatLQ = "prores-proxy";
    options.outputDirectory = out.path();
    const QList<Job> jobs = CreateArgsList({recordingOf(m_patternParts)}, options);
    RunSettings settings;
    settings.decodeOnce = decodeOnce;
    settings.verifyFrames = true;

    const RunRecord record = runToEnd(jobs, settings);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(2000)));
    QVERIFY2(record.log.contains("one ffmpeg reads") == decodeOnce &&
                 record.log.contains(QStringLiteral("-i \"%1\" + \"%2\"")
                                         .arg(m_patternParts.at(0), m_patternParts.at(1))),
             qPrintable(record.log.left(2000)));
    QVERIFY2(record.log.contains("every frame identical to the source"),
             qPrintable(record.log.right(2000)));
    // ffmpeg knows the whole recording's length: the jobs move by percent before they end.
    QVERIFY2(!record.events.filter(QRegularExpression("^progress [0-9]+ [1-9][0-9]?$")).isEmpty(),
             qPrintable(record.events.join(", ")));
    for (const Job& job : runnable(jobs)) {
        QCOMPARE(decodedFrames(job.output), 6 * Rate);
    }
}

// The disk guard holds room for the output of every part, not of the first alone.
void RecordingJoinTest::diskGuardCountsEveryPart() {
    QTemporaryDir out;
    JobOptions options = onlyFormat("avi");
    options.outputDirectory = out.filePath("alone");
    const QList<Job> alone = CreateArgsList(QStringList{m_patternParts.first()}, options);
    // Room for the first part's copy twice over, not for three parts': a part's video and its
    // sound as 16-bit PCM.
    const qint64 firstCopy = QFileInfo(m_patternParts.first()).size() + qint64(2) * 48000 * 2;
    const qint64 free = requiredBytes(2 * firstCopy);
    RunSettings settings;
    settings.freeBytes = [free](const QString&) {
        return free;
    };
    QVERIFY(runToEnd(alone, settings).summary.allSucceeded());

    options.outputDirectory = out.filePath("joined");
    const QList<Job> joined = CreateArgsList({recordingOf(m_patternParts)}, options);
    const RunRecord record = runToEnd(joined, settings);

    QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
    QVERIFY2(record.results.first().reason.contains("not enough disk space"),
             qPrintable(record.results.first().reason));
}

// The stall watchdog watches the one ffmpeg of the whole recording, and names every part: any
// of them may be the one that stopped answering.
void RecordingJoinTest::stopsAStalledJoinNamingItsParts() {
    QTemporaryDir folder;
    const QStringList parts{folder.filePath("GX01.MP4"), folder.filePath("GX02.MP4")};
    for (const QString& part : parts) {
        QVERIFY(TestMedia::writeFile(part, "not read by the stand-in ffmpeg"));
    }
    qputenv("FAKE_FFMPEG_MODE", "progress"); // one progress line, then nothing
    RunSettings settings;
    settings.ffmpegProgram = QStringLiteral(FAKE_FFMPEG_PATH);
    settings.ffprobeProgram.clear(); // the stand-in writes nothing to probe
    settings.stallTimeout = std::chrono::milliseconds(1000);
    settings.stopGracePeriod = std::chrono::milliseconds(300);
    const QList<Job> jobs = CreateArgsList({recordingOf(parts)}, onlyFormat("avi"));

    const RunRecord record = runToEnd(jobs, settings);
    qunsetenv("FAKE_FFMPEG_MODE");

    QCOMPARE(record.results.first().outcome, JobOutcome::Failed);
    QVERIFY2(record.results.first().reason.contains(
                 QStringLiteral("made no progress for 1 s and was stopped; its parts \"%1\" + "
                                "\"%2\" may have stopped answering")
                     .arg(parts.at(0), parts.at(1))),
             qPrintable(record.results.first().reason));
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

void RecordingJoinTest::copiesTheCamerasProxies_data() {
    QTest::addColumn<double>("proxySeconds"); // 0: the camera recorded none
    QTest::addColumn<bool>("decodeOnce");     // with the copy and HQ outputs, decoded once
    QTest::addColumn<QString>("codec");       // of the written proxy
    QTest::addColumn<QString>("note");
    QTest::newRow("copied") << 6.0 << false << "h264"
                            << "";
    // The clip's one ffmpeg writes the copy and HQ outputs; the proxy is the camera's.
    QTest::newRow("copied, beside outputs decoded once") << 6.0 << true << "h264"
                                                         << "";
    QTest::newRow("shorter than its clip")
        << 5.0 << false << "prores"
        << "is not used: it lasts 5.000 s, its clip 6.000 s; ProRes Proxy";
    QTest::newRow("none recorded") << 0.0 << false << "prores"
                                   << "recorded no proxy";
}

// The camera's small proxy of each part, joined like its recording and copied without encoding
// where the editor relinks proxies (a sub-folder, the clip's own name); else a ProRes Proxy
// made from the clip, into the same name, and the note says why.
void RecordingJoinTest::copiesTheCamerasProxies() {
    QFETCH(double, proxySeconds);
    QFETCH(bool, decodeOnce);
    QFETCH(QString, codec);
    QFETCH(QString, note);
    QTemporaryDir folder;
    InputFile recording = recordingOf(m_patternParts);
    if (proxySeconds > 0.0) {
        TestMedia::ClipSpec proxy = m_patternClip;
        proxy.width = 160;
        proxy.height = 90;
        proxy.seconds = proxySeconds;
        const QString whole = folder.filePath("proxy.mp4");
        QVERIFY(TestMedia::makeClip(whole, proxy));
        recording.cameraProxies =
            TestMedia::splitAt(whole, SplitSeconds, folder.filePath("GL0.LRV"), proxy);
        QCOMPARE(recording.cameraProxies.size(), m_patternParts.size());
    }
    JobOptions options = onlyFormat("camera");
    options.generateCopy = options.generateHQ = decodeOnce;
    options.outputDirectory = folder.filePath("out");
    options.subDirectoryNameLQ = "Proxy";
    options.proxyNamedAsClip = true;
    const QList<Job> jobs = CreateArgsList({recording}, options);
    const QString output = folder.filePath("out/Proxy/GX01.MOV");
    QCOMPARE(jobs.at(decodeOnce ? 2 : 0).output, output);
    RunSettings settings;
    settings.decodeOnce = decodeOnce;

    const RunRecord record = runToEnd(jobs, settings);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(1500)));
    QVERIFY2(record.log.contains(note), qPrintable(record.log.left(1500)));
    if (proxySeconds > 0.0 && note.isEmpty()) {
        QVERIFY2(record.log.contains(
                     QStringLiteral("-i \"%1\" + \"%2\"")
                         .arg(recording.cameraProxies.at(0), recording.cameraProxies.at(1))),
                 qPrintable(record.log.left(1500)));
        QCOMPARE(pictureHashes(output), pictureHashes(folder.filePath("proxy.mp4")));
    }
    QCOMPARE(TestMedia::videoStream(output).value("codec_name").toString(), codec);
    if (codec == "h264") {
        QCOMPARE(TestMedia::videoStream(output).value("width").toInt(), 160);
    }
    QCOMPARE(decodedFrames(output), 6 * Rate);
}

namespace {

MediaInfo part(const QString& timecode, double start = 0.0, const QString& recorded = {}) {
    MediaInfo info;
    info.readable = true;
    info.hasVideo = true;
    info.videoCodec = "h264";
    info.pixelFormat = "yuv420p";
    info.width = 1920;
    info.height = 1080;
    info.frameRate = FrameRate(30000, 1001);
    info.frameCount = 300;
    info.frameSeconds = 300 * 1001.0 / 30000.0;
    info.durationSeconds = info.frameSeconds;
    info.hasAudio = true;
    info.audioCodec = "aac";
    info.audioChannels = 2;
    info.audioSampleRate = 48000;
    info.audioTracks = {AudioTrack{"aac", 2}};
    info.timecode = timecode;
    info.startSeconds = start;
    info.creationTime = recorded;
    return info;
}

MediaInfo transportStream(double start) {
    MediaInfo info = part({}, start);
    info.container = "mpegts";
    return info;
}

} // namespace

void RecordingJoinTest::agreement_data() {
    QTest::addColumn<QList<MediaInfo>>("parts");
    QTest::addColumn<int>("joined");
    QTest::addColumn<QString>("why");
    const double span = 300 * 1001.0 / 30000.0;
    QTest::newRow("timecode continues")
        << QList{part("01:00:00:00"), part("01:00:10:00")} << 2 << "";
    QTest::newRow("timecode a frame off")
        << QList{part("01:00:00:00"), part("01:00:10:01")} << 2 << "";
    QTest::newRow("timecode over midnight")
        << QList{part("23:59:50:00"), part("00:00:00:00")} << 2 << "";
    QTest::newRow("timecode two frames off")
        << QList{part("01:00:00:00"), part("01:00:10:02")} << 1 << "does not continue";
    QTest::newRow("third breaks") << QList{part("01:00:00:00"), part("01:00:10:00"),
                                           part("05:00:00:00")}
                                  << 2 << "timecode 05:00:00:00";
    QTest::newRow("MPEG-TS continues")
        << QList{transportStream(1.4), transportStream(1.4 + span)} << 2 << "";
    QTest::newRow("MPEG-TS wraps")
        << QList{transportStream(95440.0), transportStream(95440.0 + span - 8589934592.0 / 90000.0)}
        << 2 << "";
    MediaInfo uncounted = transportStream(1.4);
    uncounted.frameSeconds = 0.0;
    uncounted.durationSeconds = span + 0.005;
    QTest::newRow("MPEG-TS, frames not counted: the file's length")
        << QList{uncounted, transportStream(1.4 + span)} << 2 << "";
    QTest::newRow("MPEG-TS starts anew")
        << QList{transportStream(1.4), transportStream(1.4)} << 1 << "first timestamp";
    QTest::newRow("recording time follows")
        << QList{part({}, 0, "2024-05-01T10:00:00Z"), part({}, 0, "2024-05-01T10:00:10Z")} << 2
        << "";
    QTest::newRow("recording time an hour on")
        << QList{part({}, 0, "2024-05-01T10:00:00Z"), part({}, 0, "2024-05-01T11:00:10Z")} << 1
        << "recording time";
    QTest::newRow("nothing tells: the names stand") << QList{part({}), part({})} << 2 << "";
    MediaInfo hevc = part("01:00:10:00");
    hevc.videoCodec = "hevc";
    QTest::newRow("codec") << QList{part("01:00:00:00"), hevc} << 1 << "codec (hevc)";
    MediaInfo tenBit = part("01:00:10:00");
    tenBit.pixelFormat = "yuv420p10le";
    QTest::newRow("pixel format") << QList{part("01:00:00:00"), tenBit} << 1 << "pixel format";
    MediaInfo mono = part("01:00:10:00");
    mono.audioChannels = 1;
    QTest::newRow("audio layout") << QList{part("01:00:00:00"), mono} << 1 << "1 channels";
    MediaInfo unreadable;
    unreadable.problem = "Invalid data found when processing input";
    QTest::newRow("unreadable") << QList{part("01:00:00:00"), unreadable} << 1
                                << "cannot be read (Invalid data";
}

void RecordingJoinTest::agreement() {
    QFETCH(QList<MediaInfo>, parts);
    QFETCH(int, joined);
    QFETCH(QString, why);
    const PartsAgreement agreement = PartsAgreement::of(parts);
    QCOMPARE(agreement.joined, joined);
    QVERIFY2(why.isEmpty() ? agreement.why.isEmpty() : agreement.why.contains(why),
             qPrintable(agreement.why));
}

QTEST_GUILESS_MAIN(RecordingJoinTest)
#include "RecordingJoinTest.moc"
