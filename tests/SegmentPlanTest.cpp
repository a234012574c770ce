#include "SegmentPlan.h"

#include <QTest>

using namespace Reelprep;

class SegmentPlanTest : public QObject {
    Q_OBJECT

private slots:
    void cutsOnKeyframes_data();
    void cutsOnKeyframes();
    void coversEveryFrameOnce_data();
    void coversEveryFrameOnce();
    void timesFramesExactly();
    void cutsFewerPartsWhereKeyframesAreFew();
};

namespace {

QList<double> keyframesEvery(int frames, int total, double framesPerSecond) {
    QList<double> seconds;
    for (int frame = 0; frame < total; frame += frames) {
        seconds << frame / framesPerSecond;
    }
    return seconds;
}

// "first+count@seek" for each segment.
QStringList shown(const SegmentPlan& plan) {
    QStringList segments;
    for (const Segment& segment : plan.segments()) {
        segments << QStringLiteral("%1+%2@%3")
                        .arg(segment.firstFrame)
                        .arg(segment.frameCount)
                        .arg(segment.seekFrame);
    }
    return segments;
}

} // namespace

Q_DECLARE_METATYPE(FrameRate)

void SegmentPlanTest::cutsOnKeyframes_data() {
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<QList<double>>("keyframes");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("lookBehind");
    QTest::addColumn<QStringList>("segments");

    const FrameRate pal{25, 1};
    QTest::newRow("even split on a GOP of 25")
        << qint64(200) << pal << keyframesEvery(25, 200, 25.0) << 4 << 0
        << QStringList{"0+50@0", "50+50@50", "100+50@100", "150+50@150"};
    QTest::newRow("cut moved to the nearest keyframe")
        << qint64(300) << pal << keyframesEvery(25, 300, 25.0) << 7 << 0
        << QStringList{"0+50@0",     "50+25@50",   "75+50@75",  "125+50@125",
                       "175+50@175", "225+25@225", "250+50@250"};
    QTest::newRow("no keyframe near: decoded from the one before")
        << qint64(100) << pal << QList<double>{0.0} << 2 << 0 << QStringList{"0+50@0", "50+50@0"};
    QTest::newRow("no keyframes told") << qint64(90) << pal << QList<double>{} << 3 << 0
                                       << QStringList{"0+30@0", "30+30@0", "60+30@0"};
    // A 29.97 clip's keyframes every 15 frames, at times no decimal fraction holds.
    const FrameRate ntsc{30000, 1001};
    QTest::newRow("29.97 keyframes")
        << qint64(150) << ntsc << keyframesEvery(15, 150, 30000.0 / 1001.0) << 2 << 0
        << QStringList{"0+75@0", "75+75@75"};
    // A variable-rate clip converted at 50 fps: its keyframes fall between the slots.
    QTest::newRow("keyframes off the timeline's slots")
        << qint64(100) << FrameRate{50, 1} << QList<double>{0.0, 0.512, 1.013, 1.493} << 4 << 0
        << QStringList{"0+26@0", "26+25@26", "51+24@51", "75+25@75"};
    // A deinterlacer reads the frame before: a cut goes one frame after a keyframe.
    QTest::newRow("one frame looked behind") << qint64(100) << pal << keyframesEvery(25, 100, 25.0)
                                             << 2 << 1 << QStringList{"0+51@0", "51+49@50"};
    QTest::newRow("more parts than frames") << qint64(3) << pal << QList<double>{0.0} << 8 << 0
                                            << QStringList{"0+1@0", "1+1@0", "2+1@0"};
    QTest::newRow("one part") << qint64(40) << pal << keyframesEvery(10, 40, 25.0) << 1 << 0
                              << QStringList{"0+40@0"};
    QTest::newRow("unknown rate: whole")
        << qint64(40) << FrameRate{} << QList<double>{0.0} << 4 << 0 << QStringList{"0+40@0"};
    QTest::newRow("no frames") << qint64(0) << pal << QList<double>{0.0} << 4 << 0 << QStringList{};
}

void SegmentPlanTest::cutsOnKeyframes() {
    QFETCH(qint64, frames);
    QFETCH(FrameRate, rate);
    QFETCH(QList<double>, keyframes);
    QFETCH(int, parts);
    QFETCH(int, lookBehind);
    QFETCH(QStringList, segments);

    QCOMPARE(shown(SegmentPlan::cut(frames, rate, keyframes, parts, lookBehind)), segments);
}

void SegmentPlanTest::coversEveryFrameOnce_data() {
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("gop");

    QTest::newRow("long GOP, many parts") << qint64(1800) << 15 << 250;
    QTest::newRow("short GOP") << qint64(7501) << 10 << 12;
    QTest::newRow("prime count") << qint64(997) << 13 << 25;
    QTest::newRow("all-intra source") << qint64(60) << 7 << 1;
}

void SegmentPlanTest::coversEveryFrameOnce() {
    QFETCH(qint64, frames);
    QFETCH(int, parts);
    QFETCH(int, gop);

    const SegmentPlan plan =
        SegmentPlan::cut(frames, FrameRate{25, 1}, keyframesEvery(gop, int(frames), 25.0), parts);
    QVERIFY(plan.count() >= 1 && plan.count() <= parts);
    qint64 next = 0;
    for (const Segment& segment : plan.segments()) {
        QCOMPARE(segment.firstFrame, next);
        QVERIFY(segment.frameCount > 0);
        QVERIFY(segment.seekFrame <= segment.firstFrame);
        QVERIFY(segment.firstFrame - segment.seekFrame < gop);
        QCOMPARE(segment.seekSeconds, segment.seekFrame / 25.0);
        next = segment.endFrame();
    }
    QCOMPARE(next, frames);
    QCOMPARE(plan.frames(), frames);
}

void SegmentPlanTest::timesFramesExactly() {
    const FrameRate ntsc{30000, 1001};
    // An hour of drop-frame timecode: 107892 frames, 3599.9964 s.
    QCOMPARE(SegmentPlan::frameSeconds(107892, ntsc), 3599.9964);
    QCOMPARE(SegmentPlan::frameAt(SegmentPlan::frameSeconds(107892, ntsc), ntsc), 107892);
    QCOMPARE(SegmentPlan::frameAt(1001.0 / 30000.0 * 0.49, ntsc), 0);
    QCOMPARE(SegmentPlan::frameAt(1001.0 / 30000.0 * 0.51, ntsc), 1);
}

// A camera's 10 s GOP in a 30 s clip: six parts would decode a sixth of it twice; three cut on
// the keyframes decode nothing twice.
void SegmentPlanTest::cutsFewerPartsWhereKeyframesAreFew() {
    const QList<double> keyframes = keyframesEvery(250, 750, 25.0);
    const SegmentPlan plan = SegmentPlan::cutSparingly(750, FrameRate{25, 1}, keyframes, 6);
    QCOMPARE(shown(plan), (QStringList{"0+250@0", "250+250@250", "500+250@500"}));
    QCOMPARE(plan.framesDecodedTwice(), 0);
    QCOMPARE(
        SegmentPlan::cutSparingly(750, FrameRate{25, 1}, keyframesEvery(25, 750, 25.0), 6).count(),
        6);
}

QTEST_GUILESS_MAIN(SegmentPlanTest)
#include "SegmentPlanTest.moc"
