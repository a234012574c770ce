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
    // FFV1 keeps 2.4 of 15 cores busy in one pass, and about 2 with the 4 threads a segment gets.
    QTest::newRow("one FFV1 job, idle cores") << "ffv1" << 0 << UhdHalfMinute << idle << 8 << 8;
    // DNxHR leaves 4 of 15 idle in one pass; with 3 threads each, 5 segments fill them.
    QTest::newRow("DNxHR leaves a quarter idle") << "dnxhr" << 0 << UhdHalfMinute << idle << 5 << 5;
    QTest::newRow("ProRes keeps nearly every core busy by itself")
        << "prores" << 0 << UhdHalfMinute << idle << 1 << 1;
    QTest::newRow("two cores: FFV1 leaves less than one idle")
        << "ffv1" << 0 << UhdHalfMinute
        << with(SegmentBudget::Run{.cores = 2}, 0, 0, 1, 20 * Gigabyte) << 1 << 1;
    QTest::newRow("jobs waiting take the cores")
        << "ffv1" << 0 << UhdHalfMinute << with(idle, 0, 14, 15, 20 * Gigabyte) << 1 << 1;
    QTest::newRow("the last of the jobs, another one running: half the cores")
        << "ffv1" << 0 << UhdHalfMinute << with(idle, 1, 0, 3, 20 * Gigabyte) << 4 << 4;
    QTest::newRow("the last of the jobs, 32 cores")
        << "ffv1" << 0 << UhdHalfMinute
        << with(SegmentBudget::Run{.cores = 32}, 1, 0, 3, 20 * Gigabyte) << 9 << 9;
    // FFV1 at 4K with 4 threads holds 1.6 GB: 3/4 of 6 GB holds two; DNxHR HQX with 3 threads
    // 1.2 GB: 3/4 of 2 GB holds one.
    QTest::newRow("memory holds two FFV1")
        << "ffv1" << 0 << UhdHalfMinute << with(idle, 0, 0, 1, 6 * Gigabyte) << 2 << 2;
    QTest::newRow("memory bounds a count given")
        << "dnxhr" << 6 << UhdHalfMinute << with(idle, 0, 0, 1, 2 * Gigabyte) << 6 << 1;
    QTest::newRow("a count given") << "ffv1" << 6 << UhdHalfMinute << idle << 6 << 6;
    QTest::newRow("off") << "ffv1" << 1 << UhdHalfMinute << idle << 1 << 1;
    QTest::newRow("too short to gain")
        << "ffv1" << 0 << SegmentBudget::Clip{3.0, 3840, 2160} << idle << 1 << 1;
    QTest::newRow("the join would write a large AVI on the disk again")
        << "huffyuv" << 0 << UhdHalfMinute << idle << 1 << 1;
    // In memory the join writes it once, and takes the first round's parts while the second's
    // are written.
    SegmentBudget::Run inMemory = idle;
    inMemory.partsInMemory = true;
    QTest::newRow("a large AVI with its parts in memory: two rounds")
        << "huffyuv" << 0 << UhdHalfMinute << inMemory << 12 << 6;
    QTest::newRow("FFVHuff keeps pace with the disk in one pass")
        << "ffvhuff" << 0 << UhdHalfMinute << inMemory << 1 << 1;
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
    const OutputFormat::SegmentMemory& measured = dnxhr.segmentMegabytes;
    const qint64 megabyte = qint64(1024) * 1024;
    QCOMPARE(SegmentBudget::segmentBytes(dnxhr, 1920, 1080, 15), measured.fullHd * megabyte);
    QCOMPARE(SegmentBudget::segmentBytes(dnxhr, 3840, 2160, 15), measured.uhd * megabyte);
    // Fewer threads hold fewer frames: DNxHR HQX at 4K, 0.6 GB with one thread, 5.3 with 15.
    const qint64 oneThread = SegmentBudget::segmentBytes(dnxhr, 3840, 2160, 1);
    const qint64 threeThreads = SegmentBudget::segmentBytes(dnxhr, 3840, 2160, 3);
    QVERIFY(oneThread >= measured.uhdOneThread * megabyte);
    QVERIFY(oneThread < threeThreads);
    QVERIFY(threeThreads < measured.uhd * megabyte / 2);
    // Smaller frames: in proportion to the pixels, never the HD figure.
    QVERIFY(SegmentBudget::segmentBytes(dnxhr, 320, 240, 15) < measured.fullHd * megabyte / 20);
    QVERIFY(SegmentBudget::availableMemory() > 0);
}

QTEST_GUILESS_MAIN(SegmentBudgetTest)
#include "SegmentBudgetTest.moc"
