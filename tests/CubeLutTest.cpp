// The proxies' look: which files serve as a 3D LUT and why the others do not, the filter that
// names one whatever its name holds (read by the real ffmpeg), and a run through the real
// engine in which only the LQ outputs take it, apart and decoded once.
#include "CubeLut.h"

#include "JobTable.h"
#include "OutputKinds.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Reelprep;

class CubeLutTest : public QObject {
    Q_OBJECT

private slots:
    void judgesTheFile_data();
    void judgesTheFile();
    void filterReadsAnyFileName_data();
    void filterReadsAnyFileName();
    void givesTheLookToProxiesOnly_data();
    void givesTheLookToProxiesOnly();
};

namespace {

QByteArray rows(int count, const QByteArray& row = "0.5 0.25 1e-3\n") {
    return row.repeated(count);
}

// Blue from a picture of any colour, within what 4:2:0 and the proxies' codecs keep of it.
bool blue(const QString& colour) {
    const QStringList rgb = colour.split(',');
    return rgb.size() == 3 && rgb.at(0).toInt() < 60 && rgb.at(1).toInt() < 60 &&
           rgb.at(2).toInt() > 190;
}

} // namespace

void CubeLutTest::judgesTheFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text"); // not written when empty
    QTest::addColumn<QString>("problem");

    QTest::newRow("a LUT") << "look.cube" << TestMedia::blueLut() << "";
    QTest::newRow("Resolve's keywords, blank lines, CRLF, upper-case name")
        << "LOOK.CUBE"
        << QByteArray("TITLE \"x\"\r\n\r\nDOMAIN_MIN 0 0 0\r\nDOMAIN_MAX 1 1 1\r\n"
                      "LUT_3D_INPUT_RANGE 0 1\r\nLUT_3D_SIZE 3\r\n") +
               rows(27, "0 0 0\r\n")
        << "";
    QTest::newRow("missing") << "none.cube" << QByteArray() << "does not exist";
    QTest::newRow("another kind of LUT")
        << "look.3dl" << TestMedia::blueLut() << "is not a .cube file";
    QTest::newRow("no size") << "look.cube" << QByteArray("TITLE \"x\"\n")
                             << "has no LUT_3D_SIZE line";
    QTest::newRow("empty") << "look.cube" << QByteArray("\n") << "has no LUT_3D_SIZE line";
    QTest::newRow("a 1D LUT") << "look.cube" << QByteArray("LUT_1D_SIZE 4\n") + rows(4)
                              << "is a 1D LUT (LUT_1D_SIZE); a 3D one is needed";
    QTest::newRow("size 1") << "look.cube" << QByteArray("LUT_3D_SIZE 1\n") + rows(1)
                            << "has a LUT_3D_SIZE line that is not a size from 2 to 256";
    QTest::newRow("size past lut3d's") << "look.cube" << QByteArray("LUT_3D_SIZE 257\n")
                                       << "has a LUT_3D_SIZE line that is not a size from 2 to 256";
    QTest::newRow("size not a number") << "look.cube" << QByteArray("LUT_3D_SIZE two\n")
                                       << "has a LUT_3D_SIZE line that is not a size from 2 to 256";
    QTest::newRow("rows short of size cubed")
        << "look.cube" << QByteArray("LUT_3D_SIZE 3\n") + rows(26)
        << "has 26 table rows where LUT_3D_SIZE 3 needs 27";
    QTest::newRow("rows past size cubed") << "look.cube" << QByteArray("LUT_3D_SIZE 2\n") + rows(9)
                                          << "has 9 table rows where LUT_3D_SIZE 2 needs 8";
    QTest::newRow("rows before the size") << "look.cube" << rows(1) + "LUT_3D_SIZE 2\n" + rows(7)
                                          << "has table rows before its LUT_3D_SIZE line";
    QTest::newRow("a row of two numbers")
        << "look.cube" << QByteArray("LUT_3D_SIZE 2\n") + rows(3) + "0 1\n" + rows(4)
        << "has \"0 1\" inside its table";
    QTest::newRow("a picture named .cube")
        << "look.cube" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
        << "has no LUT_3D_SIZE line";
}

void CubeLutTest::judgesTheFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    if (!text.isEmpty()) {
        QVERIFY(TestMedia::writeFile(path, text));
    }
    QCOMPARE(CubeLut::problemWith(path), problem);
}

void CubeLutTest::filterReadsAnyFileName_data() {
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("plain") << "looks"
                           << "blue.cube";
    QTest::newRow("option and graph separators") << "a:b,c"
                                                 << "it's [in];[out] x=1:y,z.cube";
    QTest::newRow("backslashes and quotes") << R"(\'\\)"
                                            << R"(\"'\'.cube)";
    QTest::newRow("spaces at the ends") << " folder "
                                        << " blue .cube";
    QTest::newRow("what would add a filter") << "x"
                                             << "a.cube,drawbox=c=red:t=fill,null.cube";
}

void CubeLutTest::filterReadsAnyFileName() {
    QFETCH(QString, folderName);
    QFETCH(QString, fileName);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(folderName));
    const QString path = root.filePath(folderName + "/" + fileName);
    QVERIFY(TestMedia::writeFile(path, TestMedia::blueLut()));
    QCOMPARE(CubeLut::problemWith(path), QString());
    QByteArray pixel;
    QCOMPARE(
        TestMedia::runProgram("ffmpeg",
                              {"-v", "error", "-f", "lavfi", "-i", "color=c=red:s=16x16:d=0.04",
                               "-vf", CubeLut::filterFor(path) + ",format=rgb24", "-frames:v", "1",
                               "-f", "rawvideo", "-"},
                              &pixel),
        0);
    QCOMPARE(pixel.size(), 16 * 16 * 3);
    QCOMPARE(QByteArray(pixel.constData(), 3), QByteArray("\x00\x00\xff", 3));
}

void CubeLutTest::givesTheLookToProxiesOnly_data() {
    QTest::addColumn<QString>("lq");
    QTest::addColumn<bool>("decodeOnce");

    QTest::newRow("MPEG-1, apart") << "mpeg1" << false;
    QTest::newRow("DNxHR LB, decoded once") << "dnxhr-lb" << true;
    QTest::newRow("ProRes Proxy, apart") << "prores-proxy" << false;
}

void CubeLutTest::givesTheLookToProxiesOnly() {
    QFETCH(QString, lq);
    QFETCH(bool, decodeOnce);
    QTemporaryDir folder;
    TestMedia::ClipSpec red;
    red.solidColour = "0xFE0000";
    const QString input = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(input, red));
    const QString lut = folder.filePath("looks, [log];'x'.cube");
    QVERIFY(TestMedia::writeFile(lut, TestMedia::blueLut()));
    JobOptions options = outputKinds(true, true, true);
    options.formatLQ = lq;
    options.lqLut = lut;
    const QList<Job> jobs = CreateArgsList({input}, options);
    QCOMPARE(jobs.size(), 3);
    RunSettings settings;
    settings.decodeOnce = decodeOnce;

    const RunRecord record = runToEnd(jobs, settings);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log.right(800)));
    for (const Job& job : jobs) {
        const QString colour = TestMedia::middleColour(job.output);
        QVERIFY2(blue(colour) == (job.kind == JobKind::LQ), qPrintable(job.output + ": " + colour));
        QCOMPARE(job.arguments.join(' ').contains("lut3d"), job.kind == JobKind::LQ);
    }
}

QTEST_GUILESS_MAIN(CubeLutTest)
#include "CubeLutTest.moc"
