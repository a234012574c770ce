// A card that fails while it is read: a clip whose middle answers EIO (a FUSE folder of the
// test's own, tests/failing_reads), converted through the real engine and the real ffmpeg in
// every format, apart, with decode once and with every frame verified, and by reelprep-cli.
// ffmpeg reports the failed reads, reads on and exits 0 with half the frames (an MPEG-1 proxy,
// which has no index, lasting as long as the clip): no job may be done, and nothing of the
// clip may be kept. Skipped, saying why, where FUSE
// cannot be mounted.
#include "FailingReads.h"
#include "JobTable.h"
#include "OutputFormat.h"
#include "OutputKinds.h"
#include "RunDefaults.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Reelprep;

Q_DECLARE_METATYPE(Reelprep::JobOptions)

class FailingCardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void failsEveryJobOfTheClip_data();
    void failsEveryJobOfTheClip();
    void proxyRunExitsWithFailure();

private:
    std::unique_ptr<FailingReads> m_card;
};

namespace {

const QString ClipName = QStringLiteral("clip.mp4");

// 100 frames of a busy 720p picture with its sound, the index last as cameras write it: large
// enough (1.4 MB) that ffmpeg reads on past a failing range in its middle, so that the sound of
// a proxy runs on to the clip's length while half its frames are missing.
bool makeClip(const QString& path) {
    return TestMedia::runProgram(
               "ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                          "testsrc2=size=1280x720:rate=25:duration=4", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000:duration=4", "-c:v", "libx264",
                          "-pix_fmt", "yuv420p", "-c:a", "aac", "-y", path}) == 0;
}

const QRegularExpression UnreadReason(QStringLiteral(
    R"(^the input could not be read \(Input/output error\) at \d+\.\d s of 4\.0 s; its )"
    R"(partial output was removed$)"));

// Every file under `folder`, outputs and partial files alike.
QStringList filesUnder(const QString& folder) {
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        found << files.next();
    }
    return found;
}

// All three kinds, with `format` for its own: one ffmpeg writes the three with decode once.
JobOptions withEveryKind(const OutputFormat& format) {
    JobOptions options = outputKinds(true, true, true);
    switch (format.kind) {
    case JobKind::Plain:
        options.formatCopy = format.id;
        break;
    case JobKind::HQ:
        options.formatHQ = format.id;
        break;
    case JobKind::LQ:
        options.formatLQ = format.id;
        break;
    }
    return options;
}

} // namespace

void FailingCardTest::initTestCase() {
    m_card = std::make_unique<FailingReads>();
    const QString backing = m_card->backingPath(ClipName);
    QVERIFY(makeClip(backing));
    // 64 KiB in the middle of the media data, as a card's bad blocks.
    const qint64 middle = QFileInfo(backing).size() / 2;
    if (const QString why = m_card->mount(ClipName, middle - 32768, 65536); !why.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("no failing folder: ") + why));
    }
}

void FailingCardTest::cleanupTestCase() {
    m_card.reset();
}

void FailingCardTest::failsEveryJobOfTheClip_data() {
    QTest::addColumn<JobOptions>("options");
    QTest::addColumn<bool>("decodeOnce");
    QTest::addColumn<bool>("verifyFrames");
    for (const OutputFormat& format : outputFormats()) {
        const QByteArray id = format.id.toUtf8();
        QTest::newRow(id + ", apart") << onlyFormat(format.id) << false << false;
        QTest::newRow(id + ", every frame verified") << onlyFormat(format.id) << false << true;
        QTest::newRow(id + ", decode once") << withEveryKind(format) << true << false;
    }
}

void FailingCardTest::failsEveryJobOfTheClip() {
    QFETCH(JobOptions, options);
    QFETCH(bool, decodeOnce);
    QFETCH(bool, verifyFrames);
    QTemporaryDir out;
    options.outputDirectory = out.path();
    RunSettings settings;
    settings.probeHelperProgram = RunDefaults::probeHelper();
    settings.decodeOnce = decodeOnce;
    settings.verifyFrames = verifyFrames;

    const RunRecord record =
        runToEnd(CreateArgsList({m_card->filePath(ClipName)}, options), settings);

    QVERIFY(record.finished);
    QVERIFY(!record.results.isEmpty());
    for (const JobResult& result : record.results) {
        QVERIFY2(result.outcome == JobOutcome::Failed &&
                     UnreadReason.match(result.reason).hasMatch(),
                 qPrintable(result.reason + QStringLiteral("\n") + record.log));
    }
    QCOMPARE(filesUnder(out.path()), QStringList());
}

// The proxy alone, as a user would make it on set: the run fails, as the exit status says.
void FailingCardTest::proxyRunExitsWithFailure() {
    QTemporaryDir out;
    QProcess cli;
    cli.setStandardInputFile(QProcess::nullDevice());
    cli.start(QStringLiteral(REELPREP_CLI_PATH),
              {"--lq", "--output-dir", out.path(), m_card->filePath(ClipName)});
    QVERIFY(cli.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());

    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QVERIFY2(cli.exitCode() == 1, qPrintable(err));
    QVERIFY2(err.contains("the input could not be read (Input/output error)"), qPrintable(err));
    QCOMPARE(filesUnder(out.path()), QStringList());
}

QTEST_GUILESS_MAIN(FailingCardTest)
#include "FailingCardTest.moc"
