// Two reelprep-cli processes started together on one folder (two runs, or a watch and a run):
// each output is converted once, by one of them; the other skips it, saying why. Real
// processes, real ffmpeg, its conversions counted in the runs' logs.
#include "TestMedia.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

class RunsTogetherTest : public QObject {
    Q_OBJECT

private slots:
    void eachOutputConvertedOnce_data();
    void eachOutputConvertedOnce();
};

namespace {

const QString Cli = QStringLiteral(REELPREP_CLI_PATH);
constexpr int ClipCount = 3;
const QStringList Outputs = {"--copy", "--hq=ffv1"};
constexpr qsizetype OutputCount = 2 * qsizetype(ClipCount);
constexpr int Seconds = 1000;

// ffmpeg's banner opens the log of each ffmpeg run.
int conversionsIn(const QString& log) {
    return int(QString::fromUtf8(TestMedia::contents(log)).count(QLatin1String("ffmpeg version ")));
}

QStringList filesIn(const QString& folder, const QString& pattern) {
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
}

} // namespace

void RunsTogetherTest::eachOutputConvertedOnce_data() {
    QTest::addColumn<bool>("firstWatches");
    QTest::newRow("two runs") << false;
    QTest::newRow("a watch and a run") << true;
}

void RunsTogetherTest::eachOutputConvertedOnce() {
    QFETCH(bool, firstWatches);
    const QTemporaryDir logs;
    const QTemporaryDir clips;
    TestMedia::ClipSpec clip;
    clip.seconds = 3.0;
    clip.width = 640;
    clip.height = 360;
    for (int number = 1; number <= ClipCount; ++number) {
        QVERIFY(TestMedia::copyClip(clips.filePath(QString("clip%1.mp4").arg(number)), clip));
    }
    std::array<QProcess, 2> runs;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const QStringList what = index == 0 && firstWatches
                                     ? QStringList{"--watch", clips.path(), "--quiet-period", "200"}
                                     : QStringList{clips.path()};
        runs.at(index).setStandardInputFile(QProcess::nullDevice());
        runs.at(index).setProcessChannelMode(QProcess::MergedChannels);
        runs.at(index).start(
            Cli, Outputs + QStringList{"--log", logs.filePath(QString::number(index))} + what);
    }
    const auto outputsDone = [&] {
        return filesIn(clips.path(), "*.avi").size() + filesIn(clips.path(), "*.mkv").size() ==
                   OutputCount &&
               filesIn(clips.path(), "*.reelprep-partial*").isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(outputsDone(), 120 * Seconds);
    if (firstWatches) {
        QTest::qWait(1 * Seconds); // nothing more to take up
        ::kill(pid_t(runs.front().processId()), SIGTERM);
    }
    QString said;
    for (QProcess& run : runs) {
        QVERIFY(run.state() == QProcess::NotRunning || run.waitForFinished(60 * Seconds));
        said += QString::fromUtf8(run.readAll());
    }
    QCOMPARE(runs.front().exitCode(), firstWatches ? 130 : 0);
    QCOMPARE(runs.back().exitCode(), 0);

    QVERIFY2(conversionsIn(logs.filePath("0")) + conversionsIn(logs.filePath("1")) == OutputCount,
             qPrintable(said));
    QVERIFY2(!said.contains("copy removed"), qPrintable(said));
    for (const QString& name : filesIn(clips.path(), "*.avi") + filesIn(clips.path(), "*.mkv")) {
        QVERIFY(!TestMedia::videoStream(clips.filePath(name)).isEmpty());
    }
}

QTEST_GUILESS_MAIN(RunsTogetherTest)
#include "RunsTogetherTest.moc"
