// The segments of one output meeting to be joined, by real processes started together
// (tests/segment_meet, one per segment run), each in a folder of its own.
#include "staging/SegmentRendezvous.h"

#include "FolderListing.h"
#include "InputSelection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

using namespace Reelprep;

namespace {

using Runs = QList<int>;

QByteArray joinedText(int count) {
    QByteArray text;
    for (int index = 0; index < count; ++index) {
        text += "segment " + QByteArray::number(index) + '\n';
    }
    return text;
}

QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SegmentRendezvousTest : public QObject {
    Q_OBJECT

private:
    QString m_output;
    std::unique_ptr<QTemporaryDir> m_folder;

    std::unique_ptr<QProcess> start(int count, int index, const QString& mode = {}) const {
        auto process = std::make_unique<QProcess>();
        QStringList arguments{m_output, QString::number(count), QString::number(index)};
        if (!mode.isEmpty()) {
            arguments << mode;
        }
        process->start(QStringLiteral(SEGMENT_MEET_PATH), arguments);
        return process;
    }

    // Starts every run at once, then waits for them all; their exit codes in order.
    QList<int> runTogether(int count, const Runs& runs, const QString& mode = {}) const {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const int index : runs) {
            processes.push_back(start(count, index, mode));
        }
        QList<int> codes;
        for (const auto& process : processes) {
            process->waitForFinished(30000);
            codes << (process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1);
        }
        return codes;
    }

    int joins() const { return int(fileText(m_output + QStringLiteral(".joins")).count('\n')); }

    QString meetingFolder() const { return SegmentRendezvous(m_output, 1).folder(); }

    // Nothing but the output and its joins' record: no part, no partial file, no folder.
    void verifyNothingLeft() const {
        QCOMPARE(QDir(m_folder->path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({QStringLiteral("clip_hq.avi"), QStringLiteral("clip_hq.avi.joins")}));
    }

private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        m_output = m_folder->filePath(QStringLiteral("clip_hq.avi"));
    }

    void joinsOnceHoweverTheRunsOverlap_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<Runs>("runs");
        QTest::newRow("each segment once") << 4 << Runs{0, 1, 2, 3};
        QTest::newRow("each segment twice at once") << 4 << Runs{0, 1, 2, 3, 3, 2, 1, 0};
        QTest::newRow("the last segment many times") << 3 << Runs{0, 1, 2, 2, 2, 2, 2, 2};
        QTest::newRow("one segment, many times") << 1 << Runs(12, 0);
        QTest::newRow("many segments, twice") << 12
                                              << (Runs{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} +
                                                  Runs{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    }

    // Rounds, since a race shows only now and then.
    void joinsOnceHoweverTheRunsOverlap() {
        QFETCH(int, count);
        QFETCH(Runs, runs);
        for (int round = 0; round < 10; ++round) {
            init();
            const QList<int> codes = runTogether(count, runs);
            QCOMPARE(codes, QList<int>(runs.size(), 0));
            QCOMPARE(joins(), 1);
            QCOMPARE(fileText(m_output), joinedText(count));
            verifyNothingLeft();
        }
    }

    // The failed segment's run fails alone and leaves nothing; the others wait with their
    // parts, and running the failed one again joins.
    void aFailedSegmentLeavesNoPartAndItsRerunJoins() {
        QCOMPARE(runTogether(4, {0, 1, 3}), QList<int>({0, 0, 0}));
        QCOMPARE(runTogether(4, {2}, QStringLiteral("fail")), QList<int>({1}));
        QVERIFY(!QFile::exists(m_output));
        const QStringList left = QDir(meetingFolder()).entryList(QDir::Files);
        QCOMPARE(left, QStringList({QStringLiteral("part-0000.reelprep-partial.avi"),
                                    QStringLiteral("part-0001.reelprep-partial.avi"),
                                    QStringLiteral("part-0003.reelprep-partial.avi"),
                                    QStringLiteral("plan")}));
        QCOMPARE(runTogether(4, {2}), QList<int>({0}));
        QCOMPARE(fileText(m_output), joinedText(4));
        verifyNothingLeft();
    }

    // Killed while joining, as a node that goes down: the claim dies with it, and a run of
    // any segment again joins what is there.
    void aRerunTakesOverFromAJoinerThatDied() {
        QCOMPARE(runTogether(3, {0, 1}), QList<int>({0, 0}));
        const std::unique_ptr<QProcess> joiner = start(3, 2, QStringLiteral("hold"));
        QVERIFY(joiner->waitForReadyRead(10000));
        QCOMPARE(joiner->readAll(), QByteArray("joining\n"));
        QCOMPARE(runTogether(3, {1}), QList<int>({0})); // the claim is held: nothing to do
        QVERIFY(!QFile::exists(m_output));
        joiner->kill();
        joiner->waitForFinished();
        QCOMPARE(runTogether(3, {0}), QList<int>({0}));
        QCOMPARE(joins(), 1);
        QCOMPARE(fileText(m_output), joinedText(3));
        QVERIFY(!QDir(meetingFolder()).exists());
    }

    // Parts of another conversion of the same output (another format, another count) are
    // never taken; those of a plan whose join is over are cleared.
    void takesOnlyThePartsOfItsOwnPlan() {
        SegmentRendezvous first(m_output, 2);
        QCOMPARE(first.open("plan A"), QString());
        QVERIFY(QFile(first.partPath(0)).open(QIODevice::WriteOnly));
        SegmentRendezvous other(m_output, 2);
        QVERIFY(other.open("plan B").contains(QStringLiteral("another conversion")));
        QCOMPARE(other.missingParts(), QList<int>({1}));
        QVERIFY(QFile::remove(first.folder() + QStringLiteral("/plan")));
        QCOMPARE(other.open("plan B"), QString());
        QCOMPARE(other.missingParts(), QList<int>({0, 1}));
    }

    // A recursive run or watch over the footage while a farm converts it never takes a part
    // (an MKV, as the segments write them) for a clip.
    void partsAreNeverListedAsClips() {
        SegmentRendezvous meeting(m_output, 2, QStringLiteral(".mkv"));
        QCOMPARE(meeting.open("plan"), QString());
        QVERIFY(QFile(meeting.partPath(0)).open(QIODevice::WriteOnly));
        FolderListing::Options recursive;
        recursive.recursive = true;
        QCOMPARE(InputSelection::collect({m_folder->path()}, recursive).files().size(), 0);
    }
};

QTEST_GUILESS_MAIN(SegmentRendezvousTest)
#include "SegmentRendezvousTest.moc"
