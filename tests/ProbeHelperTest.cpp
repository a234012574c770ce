// The probe helper against ffprobe itself: the same answers for real clips and odd names, a
// file it hangs on given up at the deadline with the next file still answered, a helper that
// dies or is missing, and cancelled files never answered.
#include "ProbeHelper.h"

#include "MediaProbe.h"
#include "TestMedia.h"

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
    void givesUpOnAHungFileAndGoesOn();
    void fileTheHelperDiesOnIsUnreadable();
    void missingHelperIsNotInstalled();
    void cancelledFilesAreNeverAnswered();
    void startedAheadAnswersAsOtherwise_data();
    void startedAheadAnswersAsOtherwise();
};

namespace {

const QString Helper = ProbeHelper::locate();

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

// A stand-in that crashes as soon as it starts, as the helper would on a file that breaks it.
bool writeCrashingHelper(const QString& path) {
    return TestMedia::writeFile(path, "#!/bin/sh\nkill -SEGV $$\n") &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
}

// Everything the checks read, as one comparable text.
QString described(const MediaInfo& info) {
    return QStringLiteral("readable %1 video %2 %3x%4 %5 fps audio %6 %7 Hz %8 ch %9 s %10 bytes")
        .arg(info.readable)
        .arg(info.hasVideo)
        .arg(info.width)
        .arg(info.height)
        .arg(info.frameRate.value())
        .arg(info.hasAudio)
        .arg(info.audioSampleRate)
        .arg(info.audioChannels)
        .arg(info.durationSeconds, 0, 'f', 3)
        .arg(info.sizeBytes);
}

} // namespace

void ProbeHelperTest::initTestCase() {
    QVERIFY2(!Helper.isEmpty(), "reelprep-probe is neither installed nor built");
}

void ProbeHelperTest::answersAsFfprobeDoes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withAudio");
    QTest::addColumn<int>("framesPerSecond");
    QTest::addColumn<QByteArray>("bytes"); // written instead of a clip when not empty

    QTest::newRow("clip with audio") << "clip.mp4" << true << 25 << QByteArray();
    QTest::newRow("no audio, 30 fps") << "silent.mp4" << false << 30 << QByteArray();
    QTest::newRow("name with a colon, quotes and a newline")
        << "a:b \"it's\"\nc.mp4" << true << 25 << QByteArray();
    QTest::newRow("not media") << "notes.mp4" << true << 25 << QByteArray("just some text\n");
    QTest::newRow("empty file") << "empty.mp4" << true << 25 << QByteArray("\0", 0);
}

void ProbeHelperTest::answersAsFfprobeDoes() {
    QFETCH(QString, name);
    QFETCH(bool, withAudio);
    QFETCH(int, framesPerSecond);
    QFETCH(QByteArray, bytes);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    if (bytes.isNull()) {
        TestMedia::ClipSpec wanted;
        wanted.withAudio = withAudio;
        wanted.framesPerSecond = framesPerSecond;
        QVERIFY(TestMedia::copyClip(path, wanted));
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
    QCOMPARE(byHelper->info.problem.isEmpty(), byHelper->info.readable);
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

void ProbeHelperTest::fileTheHelperDiesOnIsUnreadable() {
    QTemporaryDir folder;
    const QString crashing = folder.filePath("reelprep-probe");
    QVERIFY(writeCrashingHelper(crashing));
    MediaProbe helper(QStringLiteral("ffprobe"), 30s, crashing);

    for (const char* name : {"first.mp4", "second.mp4"}) {
        const auto result = probeOnce(helper, folder.filePath(name));
        QVERIFY(result);
        QCOMPARE(result->status, MediaProbe::Status::Answered);
        QVERIFY(!result->info.readable);
        QVERIFY2(result->info.problem.contains("crashed"), qPrintable(result->info.problem));
    }
}

void ProbeHelperTest::missingHelperIsNotInstalled() {
    QTemporaryDir folder;
    MediaProbe helper(QStringLiteral("ffprobe"), 30s, folder.filePath("no-such-helper"));

    const auto result = probeOnce(helper, folder.filePath("clip.mp4"));

    QVERIFY(result);
    QCOMPARE(result->status, MediaProbe::Status::NotInstalled);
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
    QTest::newRow("the helper") << QString() << false << "readable";
    QTest::newRow("not installed") << "no-such-helper" << false << "not installed";
    QTest::newRow("ends while idle, then on the file") << "reelprep-probe" << true << "crashed";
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
        QVERIFY(writeCrashingHelper(program));
    }
    MediaProbe probe(QStringLiteral("ffprobe"), 30s, program);

    probe.startAhead();
    QTest::qWait(300); // started, failed or ended by now
    const auto result = probeOnce(probe, clip);

    QVERIFY(result);
    const QString got = result->status == MediaProbe::Status::NotInstalled ? "not installed"
                        : result->info.readable                            ? "readable"
                        : result->info.problem.contains("crashed")         ? "crashed"
                                                                           : result->info.problem;
    QCOMPARE(got, answer);
}

QTEST_GUILESS_MAIN(ProbeHelperTest)
#include "ProbeHelperTest.moc"
