// What the camera wrote beside a clip, read from small NonRealTimeMeta documents: the start
// timecode's BCD pairs, rates and half steps, the camera, lens, slow motion and log gamma, and
// documents that lack parts or are not well-formed; and where a Sony clip's sidecar is named.
#include "CameraSidecar.h"

#include "SonySidecar.h"
#include "TestMedia.h"
#include "cameras/CardRecordings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Reelprep;

class CameraSidecarTest : public QObject {
    Q_OBJECT

private slots:
    void readsStartTimecode_data();
    void readsStartTimecode();
    void readsCameraLensRatesAndGamma();
    void setsAsideWhatIsNotASidecar_data();
    void setsAsideWhatIsNotASidecar();
    void readsTheFileOrSaysWhyNot();
    void findsSonySidecarBesideClip_data();
    void findsSonySidecarBesideClip();
};

namespace {

// A document as the camera writes it, with `body` inside its root.
QByteArray document(const QByteArray& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<NonRealTimeMeta xmlns="urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.20"
    xmlns:lib="urn:schemas-professionalDisc:lib:ver.2.00" lastUpdate="2024-05-01T10:20:30+02:00">
  <TargetMaterial umidRef="060A2B340101010501010D4313000000"/>
  <Duration value="300"/>
)" + body + "\n</NonRealTimeMeta>\n";
}

QByteArray ltcTable(const QByteArray& attributes, const QByteArray& firstValue,
                    const QByteArray& firstFrame = "0") {
    return "<LtcChangeTable " + attributes + ">\n<LtcChange frameCount=\"" + firstFrame +
           "\" value=\"" + firstValue +
           "\" status=\"increment\"/>\n"
           "<LtcChange frameCount=\"299\" value=\"07003813\" status=\"end\"/>\n</LtcChangeTable>";
}

const QByteArray FullSidecar = document(R"(
  <LtcChangeTable tcFps="24" halfStep="false">
    <LtcChange frameCount="0" value="21553713" status="increment"/>
    <LtcChange frameCount="299" value="08083813" status="end"/>
  </LtcChangeTable>
  <CreationDate value="2024-05-01T10:20:30+02:00"/>
  <VideoFormat>
    <VideoRecPort port="DIRECT"/>
    <VideoFrame videoCodec="AVC_3840_2160_HP@L51" captureFps="119.88p" formatFps="23.98p"/>
    <VideoLayout pixel="3840" numOfVerticalLine="2160" aspectRatio="16:9"/>
  </VideoFormat>
  <Device manufacturer="Sony" modelName="ILCE-7SM3" serialNo="4294967295"/>
  <Lens modelName="FE 24-70mm F2.8 GM"/>
  <RecordingMode type="normal" cacheRec="false"/>
  <AcquisitionRecord>
    <Group name="CameraUnitMetadataSet">
      <Item name="CaptureGammaEquation" value="s-log3-cine"/>
      <Item name="CaptureColorPrimaries" value="s-gamut3-cine"/>
      <Item name="CodingEquations" value="rec709"/>
    </Group>
  </AcquisitionRecord>)");

} // namespace

void CameraSidecarTest::readsStartTimecode_data() {
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<int>("countedAt"); // the frames a second it counts

    QTest::newRow("pairs are frames, seconds, minutes, hours")
        << ltcTable(R"(tcFps="25" halfStep="false")", "21553713") << "13:37:55:21" << 25;
    QTest::newRow("flag bits of each byte are masked off")
        << ltcTable(R"(tcFps="25" halfStep="false")", "A1D5B753") << "13:37:55:21" << 25;
    QTest::newRow("drop-frame flag in the frames byte")
        << ltcTable(R"(tcFps="30" halfStep="false")", "41023710") << "10:37:02;01" << 30;
    QTest::newRow("half step: 50p counts in pairs at 25")
        << ltcTable(R"(tcFps="25" halfStep="true")", "12000010") << "10:00:00:24" << 50;
    QTest::newRow("half step with drop-frame: 59.94p")
        << ltcTable(R"(tcFps="30" halfStep="true")", "55100001") << "01:00:10;30" << 60;
    QTest::newRow("midnight") << ltcTable(R"(tcFps="24")", "00000000") << "00:00:00:00" << 24;
    QTest::newRow("frames beyond the rate")
        << ltcTable(R"(tcFps="25" halfStep="false")", "25000010") << "" << 0;
    QTest::newRow("drop-frame at a rate that has none")
        << ltcTable(R"(tcFps="25" halfStep="false")", "41000010") << "" << 0;
    QTest::newRow("a frame drop-frame skips")
        << ltcTable(R"(tcFps="30" halfStep="false")", "41000110") << "" << 0;
    QTest::newRow("not decimal digits")
        << ltcTable(R"(tcFps="25" halfStep="false")", "1A000010") << "" << 0;
    QTest::newRow("hours past a day") << ltcTable(R"(tcFps="25")", "00000024") << "" << 0;
    QTest::newRow("too short a value") << ltcTable(R"(tcFps="25")", "000010") << "" << 0;
    QTest::newRow("no rate") << ltcTable(R"(halfStep="false")", "21553713") << "" << 0;
    QTest::newRow("first change after the first frame")
        << ltcTable(R"(tcFps="25")", "21553713", "12") << "" << 0;
    QTest::newRow("no table") << QByteArray("<Duration value=\"1\"/>") << "" << 0;
    QTest::newRow("a change outside the table")
        << QByteArray(R"(<LtcChange frameCount="0" value="21553713"/>)") << "" << 0;
}

void CameraSidecarTest::readsStartTimecode() {
    QFETCH(QByteArray, table);
    QFETCH(QString, timecode);
    QFETCH(int, countedAt);
    const CameraSidecar facts = SonySidecar::parse(document(table), QStringLiteral("C0001M01.XML"));
    QVERIFY2(facts.problem.isEmpty(), qPrintable(facts.problem));
    QCOMPARE(facts.timecode, timecode);
    QCOMPARE(facts.timecodeFps, countedAt);
}

void CameraSidecarTest::readsCameraLensRatesAndGamma() {
    const CameraSidecar facts = SonySidecar::parse(FullSidecar, QStringLiteral("C0001M01.XML"));
    QCOMPARE(facts.problem, QString());
    QCOMPARE(facts.path, QStringLiteral("C0001M01.XML"));
    QCOMPARE(facts.timecode, QStringLiteral("13:37:55:21"));
    QCOMPARE(facts.cameraName(), QStringLiteral("Sony ILCE-7SM3"));
    QCOMPARE(facts.lensModel, QStringLiteral("FE 24-70mm F2.8 GM"));
    QCOMPARE(facts.captureFps, 119.88);
    QCOMPARE(facts.formatFps, 23.98);
    QVERIFY(facts.slowMotion());
    QCOMPARE(facts.gamma, QStringLiteral("s-log3-cine"));
    QCOMPARE(facts.gamut, QStringLiteral("s-gamut3-cine"));
    QVERIFY(facts.logGamma());

    // A clip shot at its own rate, in the camera's ordinary gamma, no lens told (a manual one).
    const CameraSidecar plain = SonySidecar::parse(document(R"(
      <VideoFormat><VideoFrame captureFps="25p" formatFps="25p"/></VideoFormat>
      <Device manufacturer="Sony" modelName="FX3"/>
      <AcquisitionRecord><Group name="CameraUnitMetadataSet">
        <Item name="CaptureGammaEquation" value="rec709"/>
      </Group></AcquisitionRecord>
      <Item name="CaptureGammaEquation" value="s-log2"/>)"));
    QCOMPARE(plain.problem, QString());
    QVERIFY(!plain.slowMotion());
    QVERIFY(!plain.logGamma());
    QCOMPARE(plain.gamma, QStringLiteral("rec709"));
    QCOMPARE(plain.lensModel, QString());
    QCOMPARE(plain.timecode, QString());
    // 23.98p against 24p is one rate, not slow motion.
    CameraSidecar near;
    near.captureFps = 24.0;
    near.formatFps = 23.98;
    QVERIFY(!near.slowMotion());
}

void CameraSidecarTest::setsAsideWhatIsNotASidecar_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("problem");

    QByteArray unclosed = FullSidecar;
    unclosed.chop(QByteArrayLiteral("</NonRealTimeMeta>\n").size());
    QTest::newRow("cut off before its end") << unclosed << "is not well-formed XML (line";
    QTest::newRow("mismatched tags")
        << document("<Device manufacturer=\"Sony\"></Lens>") << "is not well-formed XML (line 6";
    QTest::newRow("an attribute without quotes")
        << document("<Device manufacturer=Sony/>") << "is not well-formed XML";
    QTest::newRow("not XML at all") << QByteArray("\x00\x01ftypisom", 10) << "is not well-formed";
    QTest::newRow("empty") << QByteArray() << "is not well-formed XML";
    QTest::newRow("another document")
        << QByteArray(R"(<?xml version="1.0"?><Clip><Device manufacturer="Sony"/></Clip>)")
        << "is not a NonRealTimeMeta document";
}

void CameraSidecarTest::setsAsideWhatIsNotASidecar() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, problem);
    const CameraSidecar facts = SonySidecar::parse(xml, QStringLiteral("C0001M01.XML"));
    QVERIFY2(facts.problem.startsWith(problem), qPrintable(facts.problem));
    // Nothing of a document set aside is taken, not even what came before the fault.
    QCOMPARE(facts.cameraName(), QString());
    QCOMPARE(facts.timecode, QString());
    QCOMPARE(facts.gamma, QString());
}

void CameraSidecarTest::readsTheFileOrSaysWhyNot() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("C0001M01.XML"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FullSidecar);
    file.close();
    QCOMPARE(SonySidecar::read(path).cameraName(), QStringLiteral("Sony ILCE-7SM3"));
    QCOMPARE(SonySidecar::read(path).path, path);

    const CameraSidecar missing =
        SonySidecar::read(folder.filePath(QStringLiteral("C0002M01.XML")));
    QVERIFY2(missing.problem.startsWith(QStringLiteral("cannot be read")),
             qPrintable(missing.problem));
    QVERIFY(!SonySidecar::read(folder.path()).problem.isEmpty());
}

void CameraSidecarTest::findsSonySidecarBesideClip_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("sidecar");
    QTest::addColumn<bool>("found");

    QTest::newRow("card") << "CARD/PRIVATE/M4ROOT/CLIP/C0001.MP4"
                          << "CARD/PRIVATE/M4ROOT/CLIP/C0001M01.XML" << true;
    QTest::newRow("lower case, copied off the card") << "v/c0042.mp4"
                                                     << "v/c0042M01.XML" << true;
    QTest::newRow("the camera's proxy") << "c/SUB/C0001S03.MP4"
                                        << "c/SUB/C0001S03M01.XML" << false;
    QTest::newRow("another camera") << "c/GX010042.MP4"
                                    << "c/GX010042M01.XML" << false;
    QTest::newRow("five digits") << "c/C00001.MP4"
                                 << "c/C00001M01.XML" << false;
    QTest::newRow("another container") << "c/C0001.MOV"
                                       << "c/C0001M01.XML" << false;
}

// The camera table's rule, as a clip given on its own meets it: only a Sony clip's name finds
// the XML beside it, and only once the XML is there.
void CameraSidecarTest::findsSonySidecarBesideClip() {
    QFETCH(QString, clip);
    QFETCH(QString, sidecar);
    QFETCH(bool, found);
    const QTemporaryDir folder;
    const QString clipPath = folder.filePath(clip);
    QVERIFY(QDir().mkpath(QFileInfo(clipPath).path()));
    QVERIFY(TestMedia::writeFile(clipPath, "clip"));
    const auto sidecarFound = [&] {
        return CardRecordings::group({clipPath}, false).constFirst().sidecar;
    };
    QCOMPARE(sidecarFound(), QString());
    QVERIFY(TestMedia::writeFile(folder.filePath(sidecar), FullSidecar));
    QCOMPARE(sidecarFound(), found ? folder.filePath(sidecar) : QString());
}

QTEST_GUILESS_MAIN(CameraSidecarTest)
#include "CameraSidecarTest.moc"
