// Prepared for an editor: each target's jobs (outputs, formats, folders, names, sound), the
// notes of outputs the editor cannot read, and a run of reelprep-cli --for=resolve whose
// outputs MediaInfo and MLT (melt) open as the editor would get them.
#include "EditorTarget.h"

#include "JobTable.h"
#include "MediaInfo.h"
#include "SourceFit.h"
#include "TestMedia.h"
#include "VideoOption.h"

#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cstdlib>

using namespace Reelprep;

class EditorTargetTest : public QObject {
    Q_OBJECT

private slots:
    void jobsOfEachTarget_data();
    void jobsOfEachTarget();
    void optionsGivenBesideTheTargetWin_data();
    void optionsGivenBesideTheTargetWin();
    void notesSayWhatTheEditorCannotRead_data();
    void notesSayWhatTheEditorCannotRead();
    void deepPcmKeepsItsDepthAt48kHz();
    void resolveRunOpensInTheReaders();
    void jobLinesKeepTheChoicesGivenOverTheTarget();
};

namespace {

const QString Cli = QStringLiteral(REELPREP_CLI_PATH);
constexpr int Minutes = 60000;

// "HQ dnxhr clip_hq.mov -acodec pcm_s16le -ar 48000 | 8: ... | 10: ...": what a job makes, its
// output relative to the clip's folder.
QString described(const Job& job, const QString& folder) {
    const QString kind = job.kind == JobKind::Plain ? "copy"
                         : job.kind == JobKind::HQ  ? "HQ"
                                                    : "LQ";
    return QStringLiteral("%1 %2 %3%4")
        .arg(kind, job.format != nullptr ? job.format->id : "none",
             QDir(folder).relativeFilePath(job.output), job.audioOption);
}

QStringList describedJobs(const QList<Job>& jobs, const QString& folder) {
    QStringList lines;
    for (const Job& job : jobs) {
        lines << described(job, folder);
    }
    return lines;
}

// The HQ format's codec options for a clip of `bits` per component.
QString hqCodecFor(const EditorTarget& target, int bits) {
    return findOutputFormat(target.appliedTo(JobOptions{}).formatHQ)
        ->codecOptionFor(bits)
        .trimmed();
}

JobOptions targetOptions(const QString& id) {
    JobOptions options = findEditorTarget(id)->appliedTo(JobOptions{});
    options.editorTarget = id;
    options.makeFolders = false;
    return options;
}

QByteArray outputOf(const QString& program, const QStringList& arguments) {
    QByteArray output;
    TestMedia::runProgram(program, arguments, &output);
    return output;
}

// The frames MLT's producer finds in the file; 0 when it cannot open it.
qint64 meltLength(const QString& path) {
    QXmlStreamReader xml(outputOf("melt", {path, "-consumer", "xml"}));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"property" &&
            xml.attributes().value("name") == u"length") {
            return xml.readElementText().toLongLong();
        }
    }
    return 0;
}

// A second of H.264 with a phone's 44.1 kHz AAC sound.
bool makeClipWith44kHzSound(const QString& path) {
    return TestMedia::runProgram("ffmpeg",
                                 {"-v", "error", "-f", "lavfi", "-i",
                                  "testsrc2=size=320x180:rate=25:duration=1", "-f", "lavfi", "-i",
                                  "sine=sample_rate=44100:duration=1", "-c:v", "libx264",
                                  "-pix_fmt", "yuv420p", "-c:a", "aac", path}) == 0;
}

} // namespace

void EditorTargetTest::jobsOfEachTarget_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("jobs");
    QTest::addColumn<QString>("hq8");
    QTest::addColumn<QString>("hq10");

    const QString pcm48 = " -acodec pcm_s16le -ar 48000";
    const QString dnxhr = "-vcodec dnxhd -profile:v dnxhr_hq -pix_fmt yuv422p";
    const QString dnxhrDeep = "-vcodec dnxhd -profile:v dnxhr_hqx -pix_fmt yuv422p10le";
    const QString prores = "-vcodec prores_ks -profile:v 3 -qscale:v 4 -vendor apl0 "
                           "-pix_fmt yuv422p10le";
    // "as chosen below" is the window's defaults: the AVI copy alone, at the clip's rate.
    QTest::newRow("as chosen below")
        << "chosen" << QStringList{"copy avi clip.avi -acodec pcm_s16le"}
        << "-vcodec huffyuv -pix_fmt yuv422p"
        << "-vcodec huffyuv -pix_fmt yuv422p";
    QTest::newRow("DaVinci Resolve")
        << "resolve"
        << QStringList{"HQ dnxhr clip_hq.mov" + pcm48, "LQ dnxhr-lb Proxy/clip.mov" + pcm48}
        << dnxhr << dnxhrDeep;
    QTest::newRow("Kdenlive") << "kdenlive"
                              << QStringList{"copy mov clip_copy.mov" + pcm48,
                                             "HQ dnxhr clip_hq.mov" + pcm48}
                              << dnxhr << dnxhrDeep;
    QTest::newRow("Shotcut") << "shotcut"
                             << QStringList{"copy mov clip_copy.mov" + pcm48,
                                            "HQ dnxhr clip_hq.mov" + pcm48}
                             << dnxhr << dnxhrDeep;
    QTest::newRow("Premiere or Final Cut")
        << "prores"
        << QStringList{"HQ prores clip_hq.mov" + pcm48, "LQ prores-proxy Proxy/clip.mov" + pcm48}
        << prores << prores;
    QTest::newRow("an archive") << "archive"
                                << QStringList{"copy mov clip_copy.mov -acodec pcm_s16le",
                                               "HQ ffv1 clip_hq.mkv -acodec pcm_s16le"}
                                << "-vcodec ffv1 -level 3 -g 1 -slicecrc 1"
                                << "-vcodec ffv1 -level 3 -g 1 -slicecrc 1";
}

void EditorTargetTest::jobsOfEachTarget() {
    QFETCH(QString, target);
    QFETCH(QStringList, jobs);
    QFETCH(QString, hq8);
    QFETCH(QString, hq10);
    const QTemporaryDir folder;

    const QList<Job> made = CreateArgsList({folder.filePath("clip.mp4")}, targetOptions(target));

    QCOMPARE(describedJobs(made, folder.path()), jobs);
    QCOMPARE(hqCodecFor(*findEditorTarget(target), 8), hq8);
    QCOMPARE(hqCodecFor(*findEditorTarget(target), 10), hq10);
    for (const Job& job : made) {
        QCOMPARE(job.target, findEditorTarget(target));
    }
}

// The command line's options over --for, and the window's controls changed after a pick, reach
// the job table as one options struct: what is changed wins, the rest stays the target's.
void EditorTargetTest::optionsGivenBesideTheTargetWin_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("jobs");

    QTest::newRow("another HQ format")
        << "hq"
        << QStringList{"HQ prores clip_hq.mov -acodec pcm_s16le -ar 48000",
                       "LQ dnxhr-lb Proxy/clip.mov -acodec pcm_s16le -ar 48000"};
    QTest::newRow("proxies named with their tag")
        << "name"
        << QStringList{"HQ dnxhr clip_hq.mov -acodec pcm_s16le -ar 48000",
                       "LQ dnxhr-lb Proxy/clip_lq.mov -acodec pcm_s16le -ar 48000"};
    QTest::newRow("the clip's own rate")
        << "rate"
        << QStringList{"HQ dnxhr clip_hq.mov -acodec pcm_s16le",
                       "LQ dnxhr-lb Proxy/clip.mov -acodec pcm_s16le"};
    QTest::newRow("no audio") << "audio"
                              << QStringList{"HQ dnxhr clip_hq.mov -an",
                                             "LQ dnxhr-lb Proxy/clip.mov -an"};
}

void EditorTargetTest::optionsGivenBesideTheTargetWin() {
    QFETCH(QString, change);
    QFETCH(QStringList, jobs);
    const QTemporaryDir folder;
    JobOptions options = targetOptions("resolve");
    if (change == "hq") {
        options.formatHQ = "prores";
    } else if (change == "name") {
        options.proxyNamedAsClip = false;
    } else if (change == "rate") {
        options.pcmAt48kHz = false;
    } else {
        options.noAudio = true;
    }

    QCOMPARE(describedJobs(CreateArgsList({folder.filePath("clip.mp4")}, options), folder.path()),
             jobs);
}

void EditorTargetTest::notesSayWhatTheEditorCannotRead_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<JobKind>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("clipCodec");
    QTest::addColumn<QString>("note"); // a sentence of the job's note; empty: no such sentence

    const QString resolve = "DaVinci Resolve's free version on Linux does not read ";
    QTest::newRow("Resolve: the copy of an H.264 clip") << "resolve" << JobKind::Plain << "mov"
                                                        << "h264" << resolve + "H.264 video.";
    QTest::newRow("Resolve: the copy of an HEVC clip") << "resolve" << JobKind::Plain << "mov"
                                                       << "hevc" << resolve + "H.265 (HEVC) video.";
    QTest::newRow("Resolve: HuffYUV picked after the target")
        << "resolve" << JobKind::HQ << "huffyuv"
        << "h264" << resolve + "HuffYUV video.";
    QTest::newRow("Resolve: FFV1") << "resolve" << JobKind::HQ << "ffv1"
                                   << "h264" << resolve + "FFV1 video.";
    QTest::newRow("Resolve: the MPEG-1 proxy") << "resolve" << JobKind::LQ << "mpeg1"
                                               << "h264" << resolve + "MPEG-1 video.";
    QTest::newRow("Resolve reads DNxHR") << "resolve" << JobKind::HQ << "dnxhr"
                                         << "h264"
                                         << "";
    QTest::newRow("Resolve reads the copy of a ProRes clip") << "resolve" << JobKind::Plain << "mov"
                                                             << "prores"
                                                             << "";
    QTest::newRow("Final Cut: an AVI") << "prores" << JobKind::HQ << "huffyuv"
                                       << "h264"
                                       << "Final Cut Pro does not import a .avi file.";
    QTest::newRow("Final Cut: Matroska") << "prores" << JobKind::HQ << "ffv1"
                                         << "h264"
                                         << "Final Cut Pro does not import a .mkv file.";
    QTest::newRow("Final Cut reads ProRes") << "prores" << JobKind::HQ << "prores"
                                            << "h264"
                                            << "";
    QTest::newRow("Kdenlive reads what ffmpeg writes") << "kdenlive" << JobKind::HQ << "huffyuv"
                                                       << "h264"
                                                       << "";
    QTest::newRow("no target: no rule") << "chosen" << JobKind::Plain << "avi"
                                        << "h264"
                                        << "";
}

void EditorTargetTest::notesSayWhatTheEditorCannotRead() {
    QFETCH(QString, target);
    QFETCH(JobKind, kind);
    QFETCH(QString, format);
    QFETCH(QString, clipCodec);
    QFETCH(QString, note);
    JobOptions options = targetOptions(target);
    options.generateCopy = kind == JobKind::Plain;
    options.generateHQ = kind == JobKind::HQ;
    options.generateLQ = kind == JobKind::LQ;
    options.formatCopy = options.formatHQ = options.formatLQ = format;
    const QList<Job> jobs = CreateArgsList(QStringList{"/v/clip.mp4"}, options);
    QCOMPARE(jobs.size(), 1);
    MediaInfo clip;
    clip.readable = true;
    clip.videoCodec = clipCodec;
    clip.pixelFormat = "yuv420p";

    const SourceFit fit = SourceFit::of(jobs.first(), clip);

    const QString others = "does not read|does not import";
    if (note.isEmpty()) {
        QVERIFY2(!fit.lostNote.contains(QRegularExpression(others)), qPrintable(fit.lostNote));
    } else {
        QVERIFY2(fit.lostNote.startsWith("Note: ") && fit.lostNote.contains(note),
                 qPrintable(fit.lostNote));
    }
}

void EditorTargetTest::deepPcmKeepsItsDepthAt48kHz() {
    const QList<Job> jobs = CreateArgsList(QStringList{"/v/clip.mov"}, targetOptions("resolve"));
    MediaInfo clip;
    clip.readable = true;
    clip.videoCodec = "h264";
    clip.hasAudio = true;
    clip.audioCodec = "pcm_s24le";

    const SourceFit fit = SourceFit::of(jobs.first(), clip);

    QVERIFY2(fit.job.arguments.join(' ').contains("-acodec pcm_s24le -ar 48000"),
             qPrintable(fit.job.commandLine()));
}

// Resolve's outputs as its users get them: DNxHR in .mov, the proxy under the clip's own name
// in Proxy/, 48 kHz sound from a 44.1 kHz clip; MediaInfo and MLT open both to their end
// (GStreamer decodes no DNxHR, and the target is not for it). The copy asked beside it says
// that Resolve's free version cannot read its H.264.
void EditorTargetTest::resolveRunOpensInTheReaders() {
    for (const char* reader : {"mediainfo", "melt"}) {
        if (QStandardPaths::findExecutable(reader).isEmpty()) {
            QSKIP(qPrintable(
                QString("%1 is not installed (bash tools/test.sh installs it)").arg(reader)));
        }
    }
    QTemporaryDir folder;
    QVERIFY(makeClipWith44kHzSound(folder.filePath("clip.mp4")));
    QProcess cli;
    cli.setWorkingDirectory(folder.path());
    cli.setStandardInputFile(QProcess::nullDevice());

    cli.start(Cli, {"--for=resolve", "--copy", "--hq", "--lq", "clip.mp4"});

    QVERIFY(cli.waitForFinished(5 * Minutes));
    const QString said = QString::fromLocal8Bit(cli.readAllStandardError());
    QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.contains("clip_copy.mov (Note: DaVinci Resolve's free version on Linux does "
                           "not read H.264 video.)"),
             qPrintable(said));
    const qint64 frames = meltLength(folder.filePath("clip.mp4"));
    QVERIFY(frames > 0);
    for (const QString& output : {QString("clip_hq.mov"), QString("Proxy/clip.mov")}) {
        const QString path = folder.filePath(output);
        QCOMPARE(TestMedia::videoStream(path).value("codec_name").toString(), QString("dnxhd"));
        const QHash<QString, QJsonObject> tracks = TestMedia::mediaInfoTracks(path);
        QCOMPARE(tracks.value("Video").value("Format").toString(), QString("VC-3"));
        QCOMPARE(tracks.value("Audio").value("SamplingRate").toString(), QString("48000"));
        QCOMPARE(tracks.value("Audio").value("Format").toString(), QString("PCM"));
        // MLT's length follows the longer stream: the AAC's padding ends the sound a little
        // after the picture, as in the clip.
        QVERIFY2(std::abs(meltLength(path) - frames) <= 1, qPrintable(output));
    }
}

// Each job line of --list-jobs, run on its own, makes what the run would: the target's 48 kHz
// sound and formats, and the naming given over the target's.
void EditorTargetTest::jobLinesKeepTheChoicesGivenOverTheTarget() {
    QTemporaryDir folder;
    QVERIFY(makeClipWith44kHzSound(folder.filePath("clip.mp4")));
    QProcess list;
    list.setWorkingDirectory(folder.path());
    list.start(Cli, {"--for=resolve", "--lq-name=lq", "--list-jobs", "clip.mp4"});
    QVERIFY(list.waitForFinished(Minutes));
    const QStringList lines =
        QString::fromLocal8Bit(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);

    for (const QString& line : lines) {
        QProcess job;
        job.setStandardInputFile(QProcess::nullDevice());
        job.start("sh", {"-c", line});
        QVERIFY(job.waitForFinished(5 * Minutes));
        QVERIFY2(job.exitCode() == 0, qPrintable(line + "\n" + job.readAllStandardError()));
    }

    QCOMPARE(QDir(folder.filePath("Proxy")).entryList(QDir::Files), QStringList{"clip_lq.mov"});
    for (const QString& output : {QString("clip_hq.mov"), QString("Proxy/clip_lq.mov")}) {
        QCOMPARE(TestMedia::videoStream(folder.filePath(output)).value("codec_name").toString(),
                 QString("dnxhd"));
        QCOMPARE(TestMedia::audioStream(folder.filePath(output)).value("sample_rate").toString(),
                 QString("48000"));
    }
}

QTEST_GUILESS_MAIN(EditorTargetTest)
#include "EditorTargetTest.moc"
