#include "engine/SegmentBudget.h"

#include "OutputFormat.h"
#include "engine/RunSettings.h"

#include <QTest>

using namespace Reelprep;

class SegmentBudgetTest : public QObject {
    Q_OBJECT

private slots:
    void cutsWhereCoresSitIdle_data();
    void cutsWhereCoresSitIdle();
    void countsEachSegmentsMemoryByFrameSize();
};

namespace {

constexpr qint64 Gigabyte = 1024LL * 1024 * 1024;

SegmentBudget::Run idleMachine() {
    return {.cores = 15,
            .conversionsRunning = 0,
            .jobsWaiting = 0,
            .conversionsAtOnce = 1,
            .memoryAvailable = 20 * Gigabyte};
}

SegmentBudget::Run with(SegmentBudget::Run run, int running, int waiting, int atOnce,
                        qint64 memory) {
    run.conversionsRunning = running;
    run.jobsWaiting = waiting;
    run.conversionsAtOnce = atOnce;
    run.memoryAvailable = memory;
    return run;
}

const SegmentBudget::Clip UhdHalfMinute{.seconds = 30.0, .width = 3840, .height = 2160};

} // namespace

Q_DECLARE_METATYPE(SegmentBudget::Run)
Q_DECLARE_METATYPE(SegmentBudget::Clip)

void SegmentBudgetTest::cutsWhereCoresSitIdle_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("requested");
    QTest::addColumn<SegmentBudget::Clip>("clip");
    QTest::addColumn<SegmentBudget::Run>("run");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("atOnce");

    const SegmentBudget::Run idle = idleMachine();
    // FFV1 keeps 4 cores busy: 3 of them take 12 of 15, handed out from 6 parts.
    QTest::newRow("one FFV1 job, idle cores") << "ffv1" << 0 << UhdHalfMinute << idle << 6 << 3;
    QTest::newRow("DNxHR keeps 10 of 15 busy by itself")
        << "dnxhr" << 0 << UhdHalfMinute << idle << 1 << 1;
    QTest::newRow("jobs waiting take the cores")
        << "ffv1" << 0 << UhdHalfMinute << with(idle, 0, 14, 15, 20 * Gigabyte) << 1 << 1;
    QTest::newRow("the last of the jobs, another one running")
        << "ffv1" << 0 << UhdHalfMinute << with(idle, 1, 0, 3, 20 * Gigabyte) << 1 << 1;
    QTest::newRow("the last of the jobs, 32 cores")
        << "ffv1" << 0 << UhdHalfMinute
        << with(SegmentBudget::Run{.cores = 32}, 1, 0, 3, 20 * Gigabyte) << 8 << 4;
    // FFV1 at 4K holds 2 GB: 3/4 of 6 GB holds two; DNxHR HQX 5.3 GB: 3/4 of 12 GB holds one.
    QTest::newRow("memory holds two FFV1")
        << "ffv1" << 0 << UhdHalfMinute << with(idle, 0, 0, 1, 6 * Gigabyte) << 4 << 2;
    QTest::newRow("memory bounds a count given")
        << "dnxhr" << 6 << UhdHalfMinute << with(idle, 0, 0, 1, 12 * Gigabyte) << 6 << 1;
    QTest::newRow("a count given") << "ffv1" << 6 << UhdHalfMinute << idle << 6 << 6;
    QTest::newRow("off") << "ffv1" << 1 << UhdHalfMinute << idle << 1 << 1;
    QTest::newRow("too short to gain")
        << "ffv1" << 0 << SegmentBudget::Clip{3.0, 3840, 2160} << idle << 1 << 1;
    QTest::newRow("the join costs a large AVI more than it saves")
        << "huffyuv" << 0 << UhdHalfMinute << idle << 1 << 1;
    QTest::newRow("not intra-frame") << "mpeg1" << 4 << UhdHalfMinute << idle << 1 << 1;
}

void SegmentBudgetTest::cutsWhereCoresSitIdle() {
    QFETCH(QString, format);
    QFETCH(int, requested);
    QFETCH(SegmentBudget::Clip, clip);
    QFETCH(SegmentBudget::Run, run);
    QFETCH(int, parts);
    QFETCH(int, atOnce);

    const SegmentBudget::Cut cut =
        SegmentBudget::decide(requested, *findOutputFormat(format), clip, run);
    QCOMPARE(cut.parts, parts);
    QCOMPARE(cut.atOnce, atOnce);
}

void SegmentBudgetTest::countsEachSegmentsMemoryByFrameSize() {
    const OutputFormat& dnxhr = *findOutputFormat(u"dnxhr");
    const qint64 megabyte = 1024 * 1024;
    QCOMPARE(SegmentBudget::segmentBytes(dnxhr, 1920, 1080),
             qint64(dnxhr.segmentMegabytes.fullHd) * megabyte);
    QCOMPARE(SegmentBudget::segmentBytes(dnxhr, 3840, 2160),
             qint64(dnxhr.segmentMegabytes.uhd) * megabyte);
    // Smaller frames: in proportion to the pixels, never the HD figure.
    QVERIFY(SegmentBudget::segmentBytes(dnxhr, 320, 240) <
            dnxhr.segmentMegabytes.fullHd * megabyte / 20);
    QVERIFY(SegmentBudget::availableMemory() > 0);
}

QTEST_GUILESS_MAIN(SegmentBudgetTest)
#include "SegmentBudgetTest.moc"
