#include "FolderListing.h"
#include "InputSelection.h"
#include "TestMedia.h"
#include "cameras/CameraLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Reelprep;

// Card trees laid out as each camera writes them, with real small clips, listed as Add and the
// command line list them: one recording per clip the camera split, its proxies and sidecar
// beside it, and nothing of what the camera keeps for itself.
class CardListingTest : public QObject {
    Q_OBJECT

private slots:
    void listsOneEntryPerRecording_data();
    void listsOneEntryPerRecording();
    void givenFilesInARowAreOneRecording();
};

namespace {

// A file of a camera's tree: clips and proxies are real clips ("mts" for AVCHD streams),
// anything else a few bytes of text. A filled part is stretched, without writing, to the size
// at which its camera goes on in the next file.
void makeCard(const QString& root, const QStringList& entries, const QStringList& filled) {
    for (const QString& entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (QStringList{"mp4", "mov", "lrv", "lrf"}.contains(suffix)) {
            QVERIFY(TestMedia::copyClip(path));
        } else if (suffix == QStringLiteral("mts")) {
            TestMedia::ClipSpec transportStream;
            transportStream.container = QStringLiteral("mts");
            QVERIFY(TestMedia::copyClip(path, transportStream));
        } else {
            QVERIFY(TestMedia::writeFile(path, "camera's own"));
        }
    }
    for (const QString& entry : filled) {
        const QString path = root + QLatin1Char('/') + entry;
        const CameraLayout* layout = cameraLayoutOf(path);
        QVERIFY2(layout != nullptr, qPrintable(entry));
        QFile file(path);
        QVERIFY(file.resize(qint64(double(layout->splitBytes) * 0.97)));
    }
}

// "DCIM/100GOPRO/GX010042.MP4 + GX020042.MP4 [GL010042.LRV + GL020042.LRV] {C0001M01.XML}":
// the parts from the root, then the proxies and the sidecar by their names.
QString described(const InputFile& recording, const QString& root) {
    QStringList parts = {QDir(root).relativeFilePath(recording.path)};
    for (const QString& part : recording.laterParts) {
        parts << QFileInfo(part).fileName();
    }
    QString text = parts.join(QStringLiteral(" + "));
    QStringList proxies;
    for (const QString& proxy : recording.cameraProxies) {
        proxies << QDir(root).relativeFilePath(proxy);
    }
    if (!proxies.isEmpty()) {
        text += QStringLiteral(" [") + proxies.join(QStringLiteral(" + ")) + QLatin1Char(']');
    }
    if (!recording.sidecar.isEmpty()) {
        text += QStringLiteral(" {") + QDir(root).relativeFilePath(recording.sidecar) +
                QLatin1Char('}');
    }
    return text;
}

const QStringList GoProChapters = {
    "DCIM/100GOPRO/GX010042.MP4", "DCIM/100GOPRO/GX020042.MP4", "DCIM/100GOPRO/GX030042.MP4",
    "DCIM/100GOPRO/GL010042.LRV", "DCIM/100GOPRO/GL020042.LRV", "DCIM/100GOPRO/GL030042.LRV",
    "DCIM/100GOPRO/GX010042.THM",
    // Look-alikes: the next recording, a chapter without its first, the other codec's letter.
    "DCIM/100GOPRO/GX010043.MP4", "DCIM/100GOPRO/GX020044.MP4", "DCIM/100GOPRO/GH020043.MP4",
    "MISC/version.txt"};

const QStringList SonyCard = {
    "PRIVATE/M4ROOT/CLIP/C0001.MP4",     "PRIVATE/M4ROOT/CLIP/C0001M01.XML",
    "PRIVATE/M4ROOT/CLIP/C0002.MP4",     "PRIVATE/M4ROOT/SUB/C0001S03.MP4",
    "PRIVATE/M4ROOT/SUB/C0002S03.MP4",   "PRIVATE/M4ROOT/THMBNL/C0001T01.JPG",
    "PRIVATE/M4ROOT/GENERAL/STATUS.BIN", "PRIVATE/M4ROOT/MEDIAPRO.XML",
    "PRIVATE/M4ROOT/STATUS.BIN",         "DCIM/100MSDCF/DSC00001.JPG"};

} // namespace

void CardListingTest::listsOneEntryPerRecording_data() {
    QTest::addColumn<QStringList>("card");
    QTest::addColumn<QStringList>("filled"); // parts that reached the camera's file limit
    QTest::addColumn<QString>("added");      // the folder added, from the card's root
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<bool>("joinParts");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("notes"); // each note contains one of these

    QTest::newRow("GoPro chapters, from the card's root")
        << GoProChapters << QStringList{} << "" << false << true
        << QStringList{"DCIM/100GOPRO/GH020043.MP4",
                       "DCIM/100GOPRO/GX010042.MP4 + GX020042.MP4 + GX030042.MP4 "
                       "[DCIM/100GOPRO/GL010042.LRV + DCIM/100GOPRO/GL020042.LRV + "
                       "DCIM/100GOPRO/GL030042.LRV]",
                       "DCIM/100GOPRO/GX010043.MP4", "DCIM/100GOPRO/GX020044.MP4"}
        << QStringList{};
    QTest::newRow("GoPro chapters apart")
        << GoProChapters << QStringList{} << "DCIM/100GOPRO" << false << false
        << QStringList{"DCIM/100GOPRO/GH020043.MP4",
                       "DCIM/100GOPRO/GX010042.MP4 [DCIM/100GOPRO/GL010042.LRV]",
                       "DCIM/100GOPRO/GX010043.MP4",
                       "DCIM/100GOPRO/GX020042.MP4 [DCIM/100GOPRO/GL020042.LRV]",
                       "DCIM/100GOPRO/GX020044.MP4",
                       "DCIM/100GOPRO/GX030042.MP4 [DCIM/100GOPRO/GL030042.LRV]"}
        << QStringList{};
    // A chapter missing in between ends the recording; a proxy missing leaves it without.
    QTest::newRow("older GoPro names")
        << QStringList{"DCIM/100GOPRO/GOPR0042.MP4", "DCIM/100GOPRO/GP010042.MP4",
                       "DCIM/100GOPRO/GP020042.MP4", "DCIM/100GOPRO/GOPR0042.LRV",
                       "DCIM/100GOPRO/GP010042.LRV", "DCIM/100GOPRO/GP020042.LRV",
                       "DCIM/100GOPRO/GOPR0042.THM", "DCIM/100GOPRO/GOPR0043.MP4",
                       "DCIM/100GOPRO/GOPR0060.MP4", "DCIM/100GOPRO/GP020060.MP4",
                       "DCIM/100GOPRO/GOPR0060.LRV"}
        << QStringList{} << "" << false << true
        << QStringList{"DCIM/100GOPRO/GOPR0042.MP4 + GP010042.MP4 + GP020042.MP4 "
                       "[DCIM/100GOPRO/GOPR0042.LRV + DCIM/100GOPRO/GP010042.LRV + "
                       "DCIM/100GOPRO/GP020042.LRV]",
                       "DCIM/100GOPRO/GOPR0043.MP4",
                       "DCIM/100GOPRO/GOPR0060.MP4 [DCIM/100GOPRO/GOPR0060.LRV]",
                       "DCIM/100GOPRO/GP020060.MP4"}
        << QStringList{};
    // The next number is the next part only after a file that filled the card's limit.
    QTest::newRow("DJI 4 GB spans")
        << QStringList{"DCIM/100MEDIA/DJI_0001.MP4", "DCIM/100MEDIA/DJI_0002.MP4",
                       "DCIM/100MEDIA/DJI_0003.MP4", "DCIM/100MEDIA/DJI_0001.LRF",
                       "DCIM/100MEDIA/DJI_0002.LRF", "DCIM/100MEDIA/DJI_0004.MOV"}
        << QStringList{"DCIM/100MEDIA/DJI_0001.MP4", "DCIM/100MEDIA/DJI_0003.MP4"} << "" << false
        << true
        << QStringList{"DCIM/100MEDIA/DJI_0001.MP4 + DJI_0002.MP4 "
                       "[DCIM/100MEDIA/DJI_0001.LRF + DCIM/100MEDIA/DJI_0002.LRF]",
                       "DCIM/100MEDIA/DJI_0003.MP4", "DCIM/100MEDIA/DJI_0004.MOV"}
        << QStringList{};
    QTest::newRow("Canon and Panasonic 4 GB spans")
        << QStringList{"DCIM/100CANON/MVI_0100.MOV", "DCIM/100CANON/MVI_0101.MOV",
                       "DCIM/100CANON/MVI_0102.MOV", "DCIM/100CANON/MVI_0200.MP4",
                       "DCIM/100CANON/MVI_0201.MOV", "DCIM/100_PANA/P1000007.MP4",
                       "DCIM/100_PANA/P1000008.MP4"}
        << QStringList{"DCIM/100CANON/MVI_0100.MOV", "DCIM/100CANON/MVI_0200.MP4",
                       "DCIM/100_PANA/P1000007.MP4"}
        << "" << false << true
        << QStringList{"DCIM/100_PANA/P1000007.MP4 + P1000008.MP4",
                       "DCIM/100CANON/MVI_0100.MOV + MVI_0101.MOV", "DCIM/100CANON/MVI_0102.MOV",
                       // A full file of one kind goes on in the same kind only.
                       "DCIM/100CANON/MVI_0200.MP4", "DCIM/100CANON/MVI_0201.MOV"}
        << QStringList{};
    QTest::newRow("Sony, from the card's root")
        << SonyCard << QStringList{} << "" << false << true
        << QStringList{"PRIVATE/M4ROOT/CLIP/C0001.MP4 [PRIVATE/M4ROOT/SUB/C0001S03.MP4] "
                       "{PRIVATE/M4ROOT/CLIP/C0001M01.XML}",
                       "PRIVATE/M4ROOT/CLIP/C0002.MP4 [PRIVATE/M4ROOT/SUB/C0002S03.MP4]"}
        << QStringList{};
    QTest::newRow("Sony, every folder")
        << SonyCard << QStringList{} << "" << true << true
        << QStringList{"PRIVATE/M4ROOT/CLIP/C0001.MP4 [PRIVATE/M4ROOT/SUB/C0001S03.MP4] "
                       "{PRIVATE/M4ROOT/CLIP/C0001M01.XML}",
                       "PRIVATE/M4ROOT/CLIP/C0002.MP4 [PRIVATE/M4ROOT/SUB/C0002S03.MP4]"}
        << QStringList{"SUB\": it holds the camera's proxies, not clips."};
    QTest::newRow("Sony's proxy folder itself")
        << SonyCard << QStringList{} << "PRIVATE/M4ROOT/SUB" << false << true << QStringList{}
        << QStringList{"SUB\": it holds the camera's proxies, not clips."};
    QTest::newRow("AVCHD streams")
        << QStringList{"PRIVATE/AVCHD/BDMV/STREAM/00000.MTS",
                       "PRIVATE/AVCHD/BDMV/STREAM/00001.MTS",
                       "PRIVATE/AVCHD/BDMV/STREAM/00002.MTS",
                       "PRIVATE/AVCHD/BDMV/CLIPINF/00000.CPI",
                       "PRIVATE/AVCHD/BDMV/PLAYLIST/00000.MPL",
                       "PRIVATE/AVCHD/BDMV/INDEX.BDM"}
        << QStringList{"PRIVATE/AVCHD/BDMV/STREAM/00000.MTS"} << "" << false << true
        << QStringList{"PRIVATE/AVCHD/BDMV/STREAM/00000.MTS + 00001.MTS",
                       "PRIVATE/AVCHD/BDMV/STREAM/00002.MTS"}
        << QStringList{};
    // As a card mounted without its short names' case, or copied by a tool that lowers names.
    QTest::newRow("names in lower case")
        << QStringList{"dcim/100gopro/gx010042.mp4", "dcim/100gopro/gx020042.mp4",
                       "dcim/100gopro/gl010042.lrv", "dcim/100gopro/gl020042.lrv"}
        << QStringList{} << "" << false << true
        << QStringList{"dcim/100gopro/gx010042.mp4 + gx020042.mp4 "
                       "[dcim/100gopro/gl010042.lrv + dcim/100gopro/gl020042.lrv]"}
        << QStringList{};
    // Copied off the card into a folder of one's own, the names still tell.
    QTest::newRow("chapters copied off the card")
        << QStringList{"trip/GX010042.MP4", "trip/GX020042.MP4", "trip/holiday.mp4"}
        << QStringList{} << "trip" << false << true
        << QStringList{"trip/GX010042.MP4 + GX020042.MP4", "trip/holiday.mp4"} << QStringList{};
}

void CardListingTest::listsOneEntryPerRecording() {
    QFETCH(QStringList, card);
    QFETCH(QStringList, filled);
    QFETCH(QString, added);
    QFETCH(bool, recursive);
    QFETCH(bool, joinParts);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, notes);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    makeCard(root.path(), card, filled);
    if (QTest::currentTestFailed()) {
        return;
    }
    FolderListing::Options options;
    options.recursive = recursive;
    options.joinParts = joinParts;
    const QString folder = QDir(root.path()).filePath(added);
    const InputSelection selection = InputSelection::collect({folder}, options);

    QStringList got;
    for (const InputFile& recording : selection.files()) {
        got << described(recording, root.path());
        QCOMPARE(recording.addedFolder, QDir::cleanPath(folder));
    }
    QCOMPARE(got, listed);
    QCOMPARE(selection.notes().size(), notes.size());
    for (qsizetype index = 0; index < notes.size(); ++index) {
        QVERIFY2(selection.notes().at(index).endsWith(notes.at(index)),
                 qPrintable(selection.notes().at(index)));
    }
}

// As a job line names a recording's parts after "--"; kept apart, each part has its own proxy.
void CardListingTest::givenFilesInARowAreOneRecording() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    makeCard(root.path(),
             {"GX010042.MP4", "GX020042.MP4", "GL010042.LRV", "GL020042.LRV", "other.mp4"}, {});
    const QString first = root.filePath("GX010042.MP4");
    const QString second = root.filePath("GX020042.MP4");

    const QList<InputFile> together = InputSelection::collect({first, second}, {}).files();
    QCOMPARE(together.size(), 1);
    QCOMPARE(together.first().path, first);
    QCOMPARE(together.first().laterParts, QStringList{second});
    QCOMPARE(together.first().cameraProxies,
             QStringList({root.filePath("GL010042.LRV"), root.filePath("GL020042.LRV")}));
    QVERIFY(together.first().addedFolder.isEmpty());

    FolderListing::Options noJoin;
    noJoin.joinParts = false;
    const QList<InputFile> apart =
        InputSelection::collect({first, root.filePath("other.mp4"), second}, noJoin).files();
    QCOMPARE(apart.size(), 3);
    QVERIFY(apart.first().laterParts.isEmpty());
    QCOMPARE(apart.last().cameraProxies, QStringList{root.filePath("GL020042.LRV")});
}

QTEST_GUILESS_MAIN(CardListingTest)
#include "CardListingTest.moc"
