// Outputs on a real exFAT file system, as on a camera card, where "b_hq.avi" and "B_HQ.AVI" are
// one file: an image the test makes, attaches and mounts through FUSE (skipped, saying why,
// where this machine cannot). Real ffmpeg on small clips.
#include "ExfatImage.h"
#include "InputSelection.h"
#include "JobTable.h"
#include "OutputKinds.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Reelprep;

Q_DECLARE_METATYPE(Reelprep::JobOptions)

class ExfatCardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusesOutputsThatDifferOnlyInCase_data();
    void refusesOutputsThatDifferOnlyInCase();
    void convertsOnceAndSkipsOnTheNextRun();
    void listsACardsRecordingsWhateverTheCase();

private:
    std::unique_ptr<ExfatImage> m_card;
};

namespace {

QString refusal(const QString& earlierInput, const QString& input, const QString& output,
                const QString& earlierName) {
    return QString(R"("%1" and "%2" both give "%3" (the same file as "%4" in this folder, which )"
                   R"(ignores letter case); only the first is converted to it)")
        .arg(earlierInput, input, output, earlierName);
}

QStringList inFolder(const QString& folder, const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) {
        paths << folder + QLatin1Char('/') + name;
    }
    return paths;
}

QList<JobOutcome> outcomes(const RunRecord& record) {
    QList<JobOutcome> found;
    for (const JobResult& result : record.results) {
        found << result.outcome;
    }
    return found;
}

} // namespace

void ExfatCardTest::initTestCase() {
    m_card = std::make_unique<ExfatImage>();
    if (!m_card->unavailable().isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("no exFAT image: ") + m_card->unavailable()));
    }
}

void ExfatCardTest::cleanupTestCase() {
    m_card.reset();
}

// "b.mp4" (HQ) gives "b_hq.avi", "B_HQ.MP4" (plain) gives "B_HQ.AVI": one file where the
// outputs go onto the card, two on ext4. Paths are relative to where the inputs and the
// outputs go.
void ExfatCardTest::refusesOutputsThatDifferOnlyInCase_data() {
    QTest::addColumn<bool>("inputsOnCard");
    QTest::addColumn<bool>("outputFolderOnCard");
    QTest::addColumn<JobOptions>("options");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<int>("refusedJob"); // -1: none
    QTest::addColumn<QString>("earlierOutput");
    QTest::addColumn<QString>("refusedOutput");
    const JobOptions plainAndHQ = outputKinds(true, true, false);
    JobOptions hqInSubFolder = plainAndHQ;
    hqInSubFolder.subDirectoryHQ = true;

    QTest::newRow("beside the inputs")
        << true << false << plainAndHQ << QStringList{"b.mp4", "B_HQ.MP4"} << 2 << "b_hq.avi"
        << "B_HQ.AVI";
    QTest::newRow("in the HQ sub-folder the table makes")
        << true << false << hqInSubFolder << QStringList{"b.mp4", "AVI_HQ/B_HQ.MP4"} << 2
        << "AVI_HQ/b_hq.avi"
        << "AVI_HQ/B_HQ.AVI";
    QTest::newRow("inputs elsewhere, output folder on the card")
        << false << true << plainAndHQ << QStringList{"b.mp4", "B_HQ.MP4"} << 2 << "b_hq.avi"
        << "B_HQ.AVI";
    QTest::newRow("inputs and outputs elsewhere")
        << false << false << plainAndHQ << QStringList{"b.mp4", "B_HQ.MP4"} << -1 << QString()
        << QString();
}

void ExfatCardTest::refusesOutputsThatDifferOnlyInCase() {
    QFETCH(bool, inputsOnCard);
    QFETCH(bool, outputFolderOnCard);
    QFETCH(JobOptions, options);
    QFETCH(QStringList, inputs);
    QFETCH(int, refusedJob);
    QFETCH(QString, earlierOutput);
    QFETCH(QString, refusedOutput);
    QTemporaryDir onCard(m_card->filePath("row-XXXXXX"));
    QTemporaryDir elsewhere;
    const QString inputFolder = inputsOnCard ? onCard.path() : elsewhere.path();
    if (outputFolderOnCard) {
        options.outputDirectory = onCard.filePath("out");
    }
    const QString outputFolder = outputFolderOnCard ? options.outputDirectory : inputFolder;

    const QList<Job> jobs = CreateArgsList(inFolder(inputFolder, inputs), options);

    for (int i = 0; i < int(jobs.size()); ++i) {
        const Job& job = jobs.at(i);
        if (i != refusedJob) {
            QVERIFY2(job.setupError.isEmpty(), qPrintable(job.setupError));
            continue;
        }
        QCOMPARE(job.output, outputFolder + "/" + refusedOutput);
        QCOMPARE(job.setupError, refusal(inputFolder + "/" + inputs.at(0), job.input, job.output,
                                         QFileInfo(earlierOutput).fileName()));
    }
    // The probes that told the card's rule are gone.
    QCOMPARE(QDir(m_card->path()).entryList({".reelprep-*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// The issue as seen on a card: the refused job names both inputs instead of passing for a file
// that appeared while it ran; the HQ file stands under its name; a stale partial file there is
// left alone (FUSE keeps locks on this host only) and the log says why; the next run skips
// what exists, as on ext4.
void ExfatCardTest::convertsOnceAndSkipsOnTheNextRun() {
    QTemporaryDir folder(m_card->filePath("DCIM-XXXXXX"));
    const QStringList inputs = inFolder(folder.path(), {"b.mp4", "B_HQ.MP4"});
    for (const QString& input : inputs) {
        QVERIFY(TestMedia::copyClip(input));
    }
    const QString stale = folder.filePath("b_hq.reelprep-partial.avi");
    QVERIFY(TestMedia::writeFile(stale, "left over"));
    const QList<Job> jobs = CreateArgsList(inputs, outputKinds(true, true, false));

    const RunRecord first = runToEnd(jobs);
    const RunRecord second = runToEnd(jobs);

    QVERIFY(first.finished && second.finished);
    QCOMPARE(outcomes(first), (QList<JobOutcome>{JobOutcome::Succeeded, JobOutcome::Succeeded,
                                                 JobOutcome::Failed, JobOutcome::Succeeded}));
    QVERIFY2(first.results.at(2).reason.contains(
                 QString(R"("%1" and "%2" both give)").arg(inputs.at(0), inputs.at(1))),
             qPrintable(first.results.at(2).reason));
    QVERIFY2(first.log.contains(QString(R"(Note: left "%1" alone: on this file system a lock )"
                                        "cannot show whether another conversion still writes it")
                                    .arg(stale)),
             qPrintable(first.log));
    QCOMPARE(TestMedia::contents(stale), QByteArray("left over"));
    QCOMPARE(TestMedia::videoStream(folder.filePath("b_hq.avi")).value("codec_name").toString(),
             "huffyuv");
    QCOMPARE(outcomes(second), (QList<JobOutcome>{JobOutcome::Skipped, JobOutcome::Skipped,
                                                  JobOutcome::Failed, JobOutcome::Skipped}));
    QVERIFY2(second.results.at(1).reason.contains("exists, skipped"),
             qPrintable(second.results.at(1).reason));
}

// A card's root written by a tool that lowered some names: the file system finds each file
// under the name its camera gives it.
void ExfatCardTest::listsACardsRecordingsWhateverTheCase() {
    QTemporaryDir card(m_card->filePath("CARD-XXXXXX"));
    const QString chapters = card.filePath("dcim/100gopro/");
    QVERIFY(QDir().mkpath(chapters));
    for (const char* name : {"GX010042.MP4", "gx020042.mp4", "gl010042.lrv", "GL020042.LRV"}) {
        QVERIFY(TestMedia::copyClip(chapters + name));
    }
    QVERIFY(QDir().mkpath(card.filePath("PRIVATE/M4ROOT/CLIP")));
    QVERIFY(QDir().mkpath(card.filePath("private/m4root/sub")));
    QVERIFY(TestMedia::copyClip(card.filePath("PRIVATE/M4ROOT/CLIP/C0001.MP4")));
    QVERIFY(TestMedia::copyClip(card.filePath("private/m4root/sub/c0001s03.mp4")));

    const QList<InputFile> listed = InputSelection::collect({card.path()}, {}).files();

    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).path, chapters + "GX010042.MP4");
    QCOMPARE(listed.at(0).laterParts, QStringList{chapters + "gx020042.mp4"});
    QCOMPARE(listed.at(0).cameraProxies.size(), 2);
    QCOMPARE(listed.at(1).path, card.filePath("PRIVATE/M4ROOT/CLIP/C0001.MP4"));
    QCOMPARE(listed.at(1).cameraProxies.size(), 1);
    for (const InputFile& recording : listed) {
        for (const QString& proxy : recording.cameraProxies) {
            QVERIFY2(!TestMedia::videoStream(proxy).isEmpty(), qPrintable(proxy));
        }
    }
}

QTEST_GUILESS_MAIN(ExfatCardTest)
#include "ExfatCardTest.moc"
