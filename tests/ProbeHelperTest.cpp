// The probe helper against ffprobe itself: the same answers for real clips and odd names, a
// file it hangs on given up at the deadline with the next file still answered, a helper that
// cannot run given up for ffprobe while a file that makes a working one end is unreadable, and
// cancelled files never answered.
#include "RunDefaults.h"
#include "TestMedia.h"
#include "checks/MediaProbe.h"
#include "checks/ProbeHelperClient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>

using namespace Reelprep;
using namespace std::chrono_literals;

class ProbeHelperTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void answersAsFfprobeDoes_data();
    void answersAsFfprobeDoes();
    void countsTheBusiestSecond_data();
    void countsTheBusiestSecond();
    void givesUpOnAHungFileAndGoesOn();
    void tellsBrokenHelperFromUnreadableFile_data();
    void tellsBrokenHelperFromUnreadableFile();
    void cancelledFilesAreNeverAnswered();
    void startedAheadAnswersAsOtherwise_data();
    void startedAheadAnswersAsOtherwise();
};

namespace {

const QString Helper = RunDefaults::probeHelper();

std::optional<MediaProbe::Result> probeOnce(MediaProbe& probe, const QString& path) {
    std::optional<MediaProbe::Result> result;
    probe.start(path, [&result](const MediaProbe::Result& answer) { result = answer; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 30000)) {
        return std::nullopt;
    }
    return result;
}

// A FIFO nobody writes to (opening it blocks for ever) and a clip to ask about after it.
struct StuckThenClip {
    QTemporaryDir folder;
    QString fifo = folder.filePath("stuck.mp4");
    QString clip = folder.filePath("clip.mp4");

    bool create() const {
        return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 &&
               TestMedia::copyClip(clip);
    }
};

// Stand-ins for the helper, as the script they run.
const QByteArray CrashesAtOnce = "#!/bin/sh\nkill -SEGV $$\n";
// As the real one does when its libraries are missing.
const QByteArray CannotLoad = "#!/bin/sh\nexit 127\n";
// Answers as the real one does, but crashes on any file whose name holds "crashes".
const QByteArray CrashesOnSomeFiles = "#!/bin/bash\n"
                                      "while IFS= read -r -d '' path; do\n"
                                      "  case \"$path\" in\n"
                                      "    *crashes*) kill -SEGV $$ ;;\n"
                                      "    *) printf '%s\\0' \"$path\" | \"$REAL_HELPER\" ;;\n"
                                      "  esac\n"
                                      "done\n";

bool writeHelper(const QString& path, const QByteArray& script) {
    return TestMedia::writeFile(path, script) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
}

// Who answered and what, as "reelprep-probe readable".
QString answered(const MediaProbe::Result& result) {
    switch (result.status) {
    case MediaProbe::Status::NotInstalled:
        return result.prober + " not installed";
    case MediaProbe::Status::TimedOut:
        return result.prober + " timed out";
    case MediaProbe::Status::Answered:
        break;
    }
    return result.prober + (result.info.readable ? " readable" : " unreadable");
}

// Everything the checks and the job's fitting read, as one comparable text. Frames count only
// where the container indexes them: elsewhere the helper reads them and ffprobe does not.
QString described(const MediaInfo& info) {
    const QString picture =
        QStringLiteral("%1 %2 %3 pixel %4 turned %5 timecode %6 frames %7 pictures for %8 s "
                       "after %9 s, recorded %10, colours %11")
            .arg(info.videoCodec, info.pixelFormat, info.fieldOrder)
            .arg(info.pixelAspect)
            .arg(info.rotation)
            .arg(info.timecode)
            .arg(info.framesIndexed ? info.frameCount : -1)
            .arg(info.pictureSeconds, 0, 'f', 4)
            .arg(info.decodeDelaySeconds, 0, 'f', 4)
            .arg(info.creationTime)
            .arg(info.colourPrimaries + '/' + info.colourTransfer + '/' + info.colourMatrix);
    return QStringLiteral("readable %1 video %2 %3x%4 %5 fps audio %6 %7 Hz %8 ch %9 s %10 bytes "
                          "%11 tracks %12 data %13")
        .arg(info.readable)
        .arg(info.hasVideo)
        .arg(info.width)
        .arg(info.height)
        .arg(info.frameRate.value())
        .arg(info.hasAudio)
        .arg(info.audioSampleRate)
        .arg(info.audioChannels)
        .arg(info.durationSeconds, 0, 'f', 3)
        .arg(info.sizeBytes)
        .arg(picture)
        .arg(info.audioTracks.size())
        .arg(info.dataTracks.join(QLatin1Char(',')));
}

} // namespace

Q_DECLARE_METATYPE(TestMedia::ClipSpec)

void ProbeHelperTest::initTestCase() {
    QVERIFY2(!Helper.isEmpty(), "reelprep-probe is neither installed nor built");
}

void ProbeHelperTest::answersAsFfprobeDoes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<TestMedia::ClipSpec>("clip");
    QTest::addColumn<QByteArray>("bytes"); // written instead of a clip when not empty

    const TestMedia::ClipSpec plain;
    TestMedia::ClipSpec silent;
    silent.withAudio = false;
    silent.framesPerSecond = 30;
    TestMedia::ClipSpec recorder;
    recorder.audioTracks = 2;
    recorder.timecode = "10:00:00:00";
    recorder.rotation = 90;
    recorder.creationTime = "2024-05-01T10:20:30.000000Z";
    TestMedia::ClipSpec avchd;
    avchd.container = "mts";
    avchd.interlaced = true;
    TestMedia::ClipSpec mxf;
    mxf.container = "mxf";
    mxf.videoCodec = "mpeg2video";
    mxf.audioCodec = "pcm_s16le";
    mxf.timecode = "01:00:00:00";
    QTest::newRow("clip with audio") << "clip.mp4" << plain << QByteArray();
    QTest::newRow("no audio, 30 fps") << "silent.mp4" << silent << QByteArray();
    QTest::newRow("two tracks, timecode, turned") << "phone.mp4" << recorder << QByteArray();
    QTest::newRow("interlaced MPEG-TS") << "avchd.mts" << avchd << QByteArray();
    QTest::newRow("MXF with a timecode") << "camera.mxf" << mxf << QByteArray();
    TestMedia::ClipSpec trimmed;
    trimmed.exactRate = "30000/1001";
    trimmed.bFrames = 3;
    trimmed.seconds = 3.0;
    trimmed.trimmedTo = 2.0;
    QTest::newRow("cut without re-encoding") << "trimmed.mp4" << trimmed << QByteArray();
    TestMedia::ClipSpec hlg;
    hlg.pixelFormat = "yuv420p10le";
    hlg.hlg = true;
    QTest::newRow("10-bit HLG") << "hlg.mp4" << hlg << QByteArray();
    TestMedia::ClipSpec gopro;
    gopro.telemetry = true;
    QTest::newRow("GoPro telemetry") << "GX010042.MP4" << gopro << QByteArray();
    QTest::newRow("name with a colon, quotes and a newline")
        << "a:b \"it's\"\nc.mp4" << plain << QByteArray();
    QTest::newRow("not media") << "notes.mp4" << plain << QByteArray("just some text\n");
    QTest::newRow("empty file") << "empty.mp4" << plain << QByteArray("\0", 0);
}

void ProbeHelperTest::answersAsFfprobeDoes() {
    QFETCH(QString, name);
    QFETCH(TestMedia::ClipSpec, clip);
    QFETCH(QByteArray, bytes);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    if (bytes.isNull()) {
        QVERIFY(TestMedia::copyClip(path, clip));
    } else {
        QVERIFY(TestMedia::writeFile(path, bytes));
    }
    MediaProbe ffprobe(QStringLiteral("ffprobe"), 30s, {});
    MediaProbe helper(QStringLiteral("ffprobe"), 30s, Helper);

    const auto byFfprobe = probeOnce(ffprobe, path);
    const auto byHelper = probeOnce(helper, path);

    QVERIFY(byFfprobe && byHelper);
    QCOMPARE(byHelper->status, MediaProbe::Status::Answered);
    QCOMPARE(described(byHelper->info), described(byFfprobe->info));
    // MP4 keeps a timecode in a track of its own (MXF for the whole file), which the
    // telemetry clip's is renamed from.
    const bool timecodeTrack = !clip.timecode.isEmpty() && clip.container == "mp4";
    const QString data = clip.telemetry ? "gpmd" : timecodeTrack ? "tmcd" : "";
    QCOMPARE(byHelper->info.dataTracks.join(','), bytes.isNull() ? data : QString());
    QCOMPARE(byHelper->info.problem.isEmpty(), byHelper->info.readable);
}

void ProbeHelperTest::countsTheBusiestSecond_data() {
    QTest::addColumn<TestMedia::ClipSpec>("clip");
    QTest::addColumn<qint64>("frames");
    TestMedia::ClipSpec phone; // 29.97 fps, 59.94 from 2 s to 4 s
    phone.exactRate = "30000/1001";
    phone.seconds = 6;
    phone.fasterFrom = 2;
    phone.fasterTo = 4;
    phone.bFrames = 2;
    TestMedia::ClipSpec constant = phone;
    constant.fasterTo = constant.fasterFrom;
    TestMedia::ClipSpec inMatroska = phone;
    inMatroska.container = "mkv";
    QTest::newRow("from the index: the fast part") << phone << qint64(60);
    QTest::newRow("from the packets read: the fast part") << inMatroska << qint64(60);
    QTest::newRow("a constant clip: its rate") << constant << qint64(30);
}

// The fast part of a variable-rate clip, for the rate its transcodes are written at.
void ProbeHelperTest::countsTheBusiestSecond() {
    QFETCH(TestMedia::ClipSpec, clip);
    QTemporaryDir folder;
    const QString path = folder.filePath("clip." + clip.container);
    QVERIFY(TestMedia::copyClip(path, clip));
    MediaProbe helper(QStringLiteral("ffprobe"), 30s, Helper);

    const auto probed = probeOnce(helper, path);

    QVERIFY(probed);
    QTEST(probed->info.busiestSecondFrames, "frames");
}

void ProbeHelperTest::givesUpOnAHungFileAndGoesOn() {
    const StuckThenClip files;
    QVERIFY(files.create());
    MediaProbe helper(QStringLiteral("ffprobe"), 500ms, Helper);

    std::optional<MediaProbe::Result> stuck;
    std::optional<MediaProbe::Result> next;
    helper.start(files.fifo, [&stuck](const MediaProbe::Result& answer) { stuck = answer; });
    helper.start(files.clip, [&next](const MediaProbe::Result& answer) { next = answer; });

    QVERIFY(QTest::qWaitFor([&next] { return next.has_value(); }, 10000));
    QVERIFY(stuck);
    QCOMPARE(stuck->status, MediaProbe::Status::TimedOut);
    QCOMPARE(next->status, MediaProbe::Status::Answered);
    QVERIFY(next->info.readable && next->info.hasVideo);
}

void ProbeHelperTest::tellsBrokenHelperFromUnreadableFile_data() {
    QTest::addColumn<QByteArray>("script"); // empty: a file that is no program
    QTest::addColumn<QStringList>("files"); // real clips, asked for all at once
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("givenUp");

    const QString helper = ProbeHelperClient::Name;
    QTest::newRow("cannot be started")
        << QByteArray() << QStringList{"a.mp4", "b.mp4"}
        << QStringList{"ffprobe readable", "ffprobe readable"} << true;
    QTest::newRow("ends before its first answer")
        << CannotLoad << QStringList{"a.mp4", "b.mp4"}
        << QStringList{"ffprobe readable", "ffprobe readable"} << true;
    QTest::newRow("crashes before its first answer")
        << CrashesAtOnce << QStringList{"a.mp4"} << QStringList{"ffprobe readable"} << true;
    QTest::newRow("a working one crashes on a file, a fresh one takes the next")
        << CrashesOnSomeFiles << QStringList{"a.mp4", "crashes.mp4", "b.mp4"}
        << QStringList{helper + " readable", helper + " unreadable", helper + " readable"} << false;
    QTest::newRow("crashes on two different files in a row")
        << CrashesOnSomeFiles << QStringList{"a.mp4", "crashes-1.mp4", "crashes-2.mp4", "b.mp4"}
        << QStringList{helper + " readable", helper + " unreadable", "ffprobe readable",
                       "ffprobe readable"}
        << true;
}

// A helper that cannot run would call every file unreadable, and every output would be removed:
// it is given up, and ffprobe answers for the file it held and every later one.
void ProbeHelperTest::tellsBrokenHelperFromUnreadableFile() {
    QFETCH(QByteArray, script);
    QFETCH(QStringList, files);
    QFETCH(QStringList, answers);
    QFETCH(bool, givenUp);
    QTemporaryDir folder;
    const QString program = folder.filePath("reelprep-probe");
    QVERIFY(script.isEmpty() ? TestMedia::writeFile(program, "no program")
                             : writeHelper(program, script));
    qputenv("REAL_HELPER", QFile::encodeName(Helper));
    MediaProbe probe(QStringLiteral("ffprobe"), 30s, program);

    QStringList got(files.size());
    for (qsizetype index = 0; index < files.size(); ++index) {
        const QString path = folder.filePath(files.at(index));
        QVERIFY(TestMedia::copyClip(path));
        probe.start(path, [&got, index](const MediaProbe::Result& result) {
            got[index] = answered(result);
        });
    }

    QVERIFY(QTest::qWaitFor([&got] { return !got.contains(QString()); }, 30000));
    QCOMPARE(got, answers);
    QCOMPARE(!probe.helperFailure().isEmpty(), givenUp);
}

void ProbeHelperTest::cancelledFilesAreNeverAnswered() {
    const StuckThenClip files;
    QVERIFY(files.create());
    MediaProbe helper(QStringLiteral("ffprobe"), 30s, Helper);
    int answers = 0;
    helper.start(files.fifo, [&answers](const MediaProbe::Result&) { ++answers; });
    helper.start(files.clip, [&answers](const MediaProbe::Result&) { ++answers; });
    QTest::qWait(200);

    helper.cancelAll();
    QTest::qWait(200);
    QCOMPARE(answers, 0);

    const auto result = probeOnce(helper, files.clip);
    QVERIFY(result);
    QVERIFY(result->info.readable);
    QCOMPARE(answers, 0);
}

void ProbeHelperTest::startedAheadAnswersAsOtherwise_data() {
    QTest::addColumn<QString>("helper"); // empty: the real one
    QTest::addColumn<bool>("crashing");
    QTest::addColumn<QString>("answer");
    QTest::newRow("the helper") << QString() << false << ProbeHelperClient::Name + " readable";
    QTest::newRow("not installed") << "no-such-helper" << false << "ffprobe readable";
    QTest::newRow("ends while idle, then on the file")
        << "reelprep-probe" << true << "ffprobe readable";
}

// Started when ffmpeg starts, the helper may fail to start or end before its file comes; the
// file must still get the answer it would have got.
void ProbeHelperTest::startedAheadAnswersAsOtherwise() {
    QFETCH(QString, helper);
    QFETCH(bool, crashing);
    QFETCH(QString, answer);
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(clip));
    const QString program = helper.isEmpty() ? Helper : folder.filePath(helper);
    if (crashing) {
        QVERIFY(writeHelper(program, CrashesAtOnce));
    }
    MediaProbe probe(QStringLiteral("ffprobe"), 30s, program);

    probe.startAhead();
    QTest::qWait(300); // started, failed or ended by now
    const auto result = probeOnce(probe, clip);

    QVERIFY(result);
    QCOMPARE(answered(*result), answer);
}

QTEST_GUILESS_MAIN(ProbeHelperTest)
#include "ProbeHelperTest.moc"
