#include "OutputNames.h"

#include <QTest>

using namespace Reelprep;

class OutputNamesTest : public QObject {
    Q_OBJECT

private slots:
    void namesOutputs_data();
    void namesOutputs();
    void namesOutputsInOtherSubDirectories();
};

void OutputNamesTest::namesOutputs_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("subDirectories");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("hq");
    QTest::addColumn<QString>("lq");

    QTest::newRow("upper case") << "/v/A.MP4" << false << "/v/A.AVI"
                                << "/v/A_HQ.AVI"
                                << "/v/A_LQ.MPG";
    QTest::newRow("upper case, sub-directories") << "/v/A.MP4" << true << "/v/A.AVI"
                                                 << "/v/AVI_HQ/A_HQ.AVI"
                                                 << "/v/MPG_LQ/A_LQ.MPG";
    QTest::newRow("lower case") << "/v/a.mp4" << false << "/v/a.avi"
                                << "/v/a_hq.avi"
                                << "/v/a_lq.mpg";
    QTest::newRow("mixed case is lower") << "/v/clip.Mp4" << false << "/v/clip.avi"
                                         << "/v/clip_hq.avi"
                                         << "/v/clip_lq.mpg";
    QTest::newRow("mp4 twice") << "/v/X.MP4.MP4" << false << "/v/X.AVI.AVI"
                               << "/v/X_HQ.AVI_HQ.AVI"
                               << "/v/X_LQ.MPG_LQ.MPG";
    QTest::newRow("every occurrence") << "/v/Trip.MP4 part2.MP4" << false << "/v/Trip.AVI part2.AVI"
                                      << "/v/Trip_HQ.AVI part2_HQ.AVI"
                                      << "/v/Trip_LQ.MPG part2_LQ.MPG";
    QTest::newRow("directory keeps its name") << "/d/old.MP4/b.MP4" << true << "/d/old.MP4/b.AVI"
                                              << "/d/old.MP4/AVI_HQ/b_HQ.AVI"
                                              << "/d/old.MP4/MPG_LQ/b_LQ.MPG";
    QTest::newRow("several dots") << "/v/a.b.mp4" << false << "/v/a.b.avi"
                                  << "/v/a.b_hq.avi"
                                  << "/v/a.b_lq.mpg";
    QTest::newRow("backslash is a name character") << "/v/a\\b.MP4" << false << "/v/a\\b.AVI"
                                                   << "/v/a\\b_HQ.AVI"
                                                   << "/v/a\\b_LQ.MPG";
    QTest::newRow("no directory") << "c.mp4" << true << "c.avi"
                                  << "AVI_HQ/c_hq.avi"
                                  << "MPG_LQ/c_lq.mpg";
    QTest::newRow("AVCHD in upper case") << "/v/00001.MTS" << false << "/v/00001.AVI"
                                         << "/v/00001_HQ.AVI"
                                         << "/v/00001_LQ.MPG";
    QTest::newRow("a four-letter extension") << "/v/clip.m2ts" << false << "/v/clip.avi"
                                             << "/v/clip_hq.avi"
                                             << "/v/clip_lq.mpg";
    QTest::newRow("a three-letter one in mixed case") << "/v/clip.Mov" << false << "/v/clip.avi"
                                                      << "/v/clip_hq.avi"
                                                      << "/v/clip_lq.mpg";
    QTest::newRow("digits and upper case") << "/v/C0001.M2TS" << false << "/v/C0001.AVI"
                                           << "/v/C0001_HQ.AVI"
                                           << "/v/C0001_LQ.MPG";
    QTest::newRow("spaces and letters")
        << "/v/mes vidéos/été 1.mp4" << false << "/v/mes vidéos/été 1.avi"
        << "/v/mes vidéos/été 1_hq.avi"
        << "/v/mes vidéos/été 1_lq.mpg";
}

void OutputNamesTest::namesOutputs() {
    QFETCH(QString, input);
    QFETCH(bool, subDirectories);
    QTEST(BuildOutfileName(input), "plain");
    QTEST(BuildHQOutfileName(input, subDirectories), "hq");
    QTEST(BuildLQOutfileName(input, subDirectories), "lq");
}

void OutputNamesTest::namesOutputsInOtherSubDirectories() {
    QCOMPARE(BuildHQOutfileName("/v/A.MP4", true, "Lossless/"), QString("/v/Lossless/A_HQ.AVI"));
    QCOMPARE(BuildLQOutfileName("/v/a.mp4", true, "Proxies/"), QString("/v/Proxies/a_lq.mpg"));
    QCOMPARE(BuildLQOutfileName("/v/a.mp4", false, "Proxies/"), QString("/v/a_lq.mpg"));
}

QTEST_GUILESS_MAIN(OutputNamesTest)
#include "OutputNamesTest.moc"
