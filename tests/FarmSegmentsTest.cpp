// A clip's segments converted by reelprep-cli runs of their own, one per job line of
// --list-jobs --segments N, as machines of a farm run them: in any order, each on its own, the
// last to put its part in place joining them into the single pass's file.
#include "JobTable.h"
#include "OutputFormat.h"
#include "OutputKinds.h"
#include "TestMedia.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <csignal>

namespace {

const QString Cli = QStringLiteral(REELPREP_CLI_PATH);
constexpr int Seconds = 1000;

TestMedia::ClipSpec constantRate() {
    TestMedia::ClipSpec clip;
    clip.width = 320;
    clip.height = 240;
    clip.seconds = 1.5;
    clip.bFrames = 2;
    clip.keyframeEvery = 12;
    return clip;
}

// Every stream's packets as ffmpeg decodes them, frame by frame with their times.
QByteArray decodedStreams(const QString& path) {
    QByteArray hashes;
    TestMedia::runProgram(QStringLiteral("ffmpeg"),
                          {"-v", "error", "-i", path, "-map", "0:v", "-map", "0:a?", "-f",
                           "framemd5", "-fflags", "bitexact", "-"},
                          &hashes);
    QByteArray frames;
    for (const QByteArray& line : hashes.split('\n')) {
        if (!line.startsWith('#')) {
            frames += line + '\n';
        }
    }
    return frames;
}

struct CliRun {
    int exitCode = -1;
    QString output;
};

CliRun runCli(const QStringList& arguments) {
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.setStandardInputFile(QProcess::nullDevice());
    cli.start(Cli, arguments);
    if (!cli.waitForFinished(60 * Seconds)) {
        cli.kill();
        cli.waitForFinished();
    }
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAll())};
}

// "--hq=ffv1", "--lq=prores-proxy": the option that asks for the format's output.
QString formatOption(const QString& format) {
    const Reelprep::OutputFormat* named = Reelprep::findOutputFormat(format);
    return (named->kind == Reelprep::JobKind::LQ ? QStringLiteral("--lq=")
                                                 : QStringLiteral("--hq=")) +
           format;
}

// The line of segment `number` of `count`, as --list-jobs --segments writes it.
QStringList segmentLine(const QString& format, int number, int count, const QString& clip) {
    return {formatOption(format), QStringLiteral("--segment=%1/%2").arg(number).arg(count),
            QStringLiteral("--"), clip};
}

QString outputOf(const QString& clip, const QString& format) {
    return Reelprep::CreateArgsList({clip}, onlyFormat(format)).first().output;
}

} // namespace

class FarmSegmentsTest : public QObject {
    Q_OBJECT

private slots:
    void joinedOutputIsTheSinglePass_data();
    void joinedOutputIsTheSinglePass();
    void linesPastTheClipsSegmentsHaveNothingToDo();
    void aStoppedSegmentLeavesNoPartAndItsRunAgainJoins();
};

void FarmSegmentsTest::joinedOutputIsTheSinglePass_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<TestMedia::ClipSpec>("clip");
    for (const char* format :
         {"huffyuv", "ffvhuff", "dnxhr", "prores", "ffv1", "dnxhr-lb", "prores-proxy"}) {
        QTest::newRow(format) << QString::fromLatin1(format) << constantRate();
    }
    TestMedia::ClipSpec variable = constantRate();
    variable.droppedFrames = true;
    QTest::newRow("ffv1, variable rate") << QStringLiteral("ffv1") << variable;
    TestMedia::ClipSpec interlaced = constantRate();
    interlaced.exactRate = QStringLiteral("30000/1001");
    interlaced.interlaced = true;
    interlaced.timecode = QStringLiteral("10:00:00;00");
    QTest::newRow("prores, interlaced 29.97") << QStringLiteral("prores") << interlaced;
}

// The lines in reverse order: the first segment's line comes last and joins.
void FarmSegmentsTest::joinedOutputIsTheSinglePass() {
    QFETCH(QString, format);
    QFETCH(TestMedia::ClipSpec, clip);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath("single") && QDir(folder.path()).mkpath("farm"));
    const QString single = folder.filePath("single/clip.mp4");
    const QString farm = folder.filePath("farm/clip.mp4");
    QVERIFY(TestMedia::copyClip(single, clip) && TestMedia::copyClip(farm, clip));
    QCOMPARE(runCli({formatOption(format), "--segments=off", single}).exitCode, 0);
    for (const int number : {3, 2, 1}) {
        const CliRun run = runCli(segmentLine(format, number, 3, farm));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(run.output.contains(QStringLiteral("joined from 3 segments")), number == 1);
        QCOMPARE(QFileInfo::exists(outputOf(farm, format)), number == 1);
    }
    const QByteArray wholeFrames = decodedStreams(outputOf(single, format));
    QVERIFY(wholeFrames.count('\n') > 30);
    QCOMPARE(decodedStreams(outputOf(farm, format)), wholeFrames);
    QCOMPARE(TestMedia::partialFiles(folder.path()), QStringList{});
}

// Three frames in three segments: the lines of a fourth and fifth have nothing to do.
void FarmSegmentsTest::linesPastTheClipsSegmentsHaveNothingToDo() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    TestMedia::ClipSpec threeFrames = constantRate();
    threeFrames.seconds = 0.12;
    QVERIFY(TestMedia::copyClip(clip, threeFrames));
    for (const int number : {5, 4}) {
        const CliRun run = runCli(segmentLine("ffv1", number, 5, clip));
        QVERIFY2(run.exitCode == 0 && run.output.contains("skipped"), qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("none is number %1").arg(number)),
                 qPrintable(run.output));
    }
    for (const int number : {1, 2, 3}) {
        const CliRun run = runCli(segmentLine("ffv1", number, 5, clip));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    }
    QVERIFY(QFileInfo::exists(outputOf(clip, "ffv1")));
    const QList<QByteArray> frames = decodedStreams(outputOf(clip, "ffv1")).split('\n');
    QCOMPARE(std::count_if(frames.begin(), frames.end(),
                           [](const QByteArray& frame) { return frame.startsWith("0,"); }),
             3); // the picture's: stream 0

    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"clip.mp4", QFileInfo(outputOf(clip, "ffv1")).fileName()}));
}

// A node's run stopped (SIGTERM) while it converts its segment: it leaves no part and the
// output does not appear; that line run again puts its part in place and joins.
void FarmSegmentsTest::aStoppedSegmentLeavesNoPartAndItsRunAgainJoins() {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    TestMedia::ClipSpec longer = constantRate();
    longer.width = 1280;
    longer.height = 720;
    longer.seconds = 4.0;
    longer.keyframeEvery = 25;
    QVERIFY(TestMedia::copyClip(clip, longer));
    for (const int number : {1, 2}) {
        QCOMPARE(runCli(segmentLine("ffv1", number, 3, clip)).exitCode, 0);
    }
    const QString meeting = outputOf(clip, "ffv1").section(QLatin1Char('.'), 0, -2) +
                            QStringLiteral(".reelprep-partial.segments");
    QProcess last;
    last.setProcessChannelMode(QProcess::MergedChannels);
    last.start(Cli, segmentLine("ffv1", 3, 3, clip));
    const auto writing = [&] {
        return !QDir(meeting).entryList({QStringLiteral("segment-3-*")}, QDir::Files).isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(writing(), 20 * Seconds);
    ::kill(pid_t(last.processId()), SIGTERM);
    QVERIFY(last.waitForFinished(20 * Seconds));
    QCOMPARE(last.exitCode(), 130);
    QVERIFY(!writing());
    QVERIFY(!QFileInfo::exists(outputOf(clip, "ffv1")));
    QCOMPARE(QDir(meeting).entryList({QStringLiteral("part-*.mkv")}, QDir::Files),
             QStringList({"part-0000.reelprep-partial.mkv", "part-0001.reelprep-partial.mkv"}));
    const CliRun again = runCli(segmentLine("ffv1", 3, 3, clip));
    QVERIFY2(again.exitCode == 0 && again.output.contains("joined from 3 segments"),
             qPrintable(again.output));
    QVERIFY(!QDir(meeting).exists());
}

QTEST_GUILESS_MAIN(FarmSegmentsTest)
#include "FarmSegmentsTest.moc"
