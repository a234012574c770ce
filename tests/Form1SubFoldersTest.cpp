// Folders with their sub-folders through the window: "Include sub-folders" takes the whole tree
// but for the output sub-folders under their current names, a link loop goes to the log, rows
// come in the order folders and files were added, Clear drops a walk under way, and an output
// folder gets each added folder's tree; a card's root gives one row per recording; ticking it
// later adds the sub-folders' clips of the folders already added.
#include "CheckListBox.h"
#include "TestMedia.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Reelprep;

class Form1SubFoldersTest : public QObject {
    Q_OBJECT

private slots:
    void includesTheTreeButNotOutputFolders();
    void tickingListsTheSubFoldersOfFoldersAdded();
    void keepsTheOrderOfAddsAndDrops();
    void clearDropsAWalkUnderWay();
    void runsIntoTheOutputFolderKeepingTheTree();
    void refusesToRunIntoAnUnusableOutputFolder();
    void listsOneRowPerRecording_data();
    void listsOneRowPerRecording();
};

namespace {

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

QStringList rowsUnder(const WindowFixture& ui) {
    QStringList rows;
    const auto* list = ui.control<QListWidget>(QStringLiteral("MP4ListBox"));
    for (int row = 0; row < list->count(); ++row) {
        rows << QDir(ui.root.path()).relativeFilePath(list->item(row)->text());
    }
    return rows;
}

} // namespace

void Form1SubFoldersTest::includesTheTreeButNotOutputFolders() {
    WindowFixture ui;
    for (const char* name : {"top.mp4", "card/DCIM/b.MP4", "card/DCIM/a.mp4", "card/.trash/x.mp4",
                             "Proxies/top_lq.mp4", "AVI_HQ/top_hq.mp4", "card/DCIM/notes.txt"}) {
        touch(ui.root.filePath(name));
    }
    QVERIFY(QFile::link(ui.root.path(), ui.root.filePath("card/back")));
    ui.control<QLineEdit>("LQ_sub_dir")->setText("Proxies/");
    ui.control<QCheckBox>("check_subfolders")->setChecked(true);

    ui.addFolder(ui.root.path());

    QCOMPARE(rowsUnder(ui), (QStringList{"card/DCIM/a.mp4", "card/DCIM/b.MP4", "top.mp4"}));
    QVERIFY2(ui.log().contains(ui.root.filePath("card/back")), qPrintable(ui.log()));

    // Unticked, a folder is taken as it stands again.
    ui.control<QCheckBox>("check_subfolders")->setChecked(false);
    ui.addFolder(ui.root.filePath("card"));
    QCOMPARE(rowsUnder(ui).size(), 3);
}

// A dropped file waits for the folder dropped before it, however long that folder's walk takes.
void Form1SubFoldersTest::keepsTheOrderOfAddsAndDrops() {
    WindowFixture ui;
    for (const char* name : {"one/b.mp4", "one/a.mp4", "two/c.mp4", "loose.mp4"}) {
        touch(ui.root.filePath(name));
    }
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(ui.root.filePath("one")),
                     QUrl::fromLocalFile(ui.root.filePath("loose.mp4")),
                     QUrl::fromLocalFile(ui.root.filePath("two"))});
    auto* list = ui.control<QListWidget>("MP4ListBox");
    QDropEvent drop(list->viewport()->rect().center(), Qt::CopyAction, &dropped, Qt::LeftButton,
                    Qt::NoModifier);
    QDragEnterEvent enter(list->viewport()->rect().center(), Qt::CopyAction, &dropped,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QApplication::sendEvent(list->viewport(), &drop);
    ui.waitUntilListed();

    QCOMPARE(rowsUnder(ui), (QStringList{"one/a.mp4", "one/b.mp4", "loose.mp4", "two/c.mp4"}));
}

void Form1SubFoldersTest::clearDropsAWalkUnderWay() {
    WindowFixture ui;
    touch(ui.root.filePath("a.mp4"));
    ui.dialogs.folders << ui.root.path();
    // The walk's result cannot arrive before the window's thread takes its events again.
    ui.control<QPushButton>("button_browse")->click();
    ui.control<QPushButton>("button_clear")->click();
    ui.waitUntilListed();

    QCOMPARE(ui.control<QListWidget>("MP4ListBox")->count(), 0);
    ui.addFolder(ui.root.path()); // and the next Add works as ever
    QCOMPARE(rowsUnder(ui), QStringList{"a.mp4"});
}

// The output folder lies inside the tree added, and holds an earlier run's outputs: they are
// never taken as inputs.
void Form1SubFoldersTest::runsIntoTheOutputFolderKeepingTheTree() {
    WindowFixture ui;
    const QString card = ui.root.filePath("card");
    QVERIFY(QDir().mkpath(card + "/DCIM"));
    QVERIFY(TestMedia::copyClip(card + "/DCIM/a.mp4"));
    QVERIFY(TestMedia::copyClip(ui.root.filePath("loose.mp4")));
    touch(card + "/out/card/DCIM/old.mp4");
    ui.control<QLineEdit>("textBox_output_dir")->setText(card + "/out");
    ui.control<QCheckBox>("check_subfolders")->setChecked(true);
    ui.addFolder(card);
    ui.window().addPaths({ui.root.filePath("loose.mp4")});
    ui.waitUntilListed();
    QCOMPARE(rowsUnder(ui), (QStringList{"card/DCIM/a.mp4", "loose.mp4"}));

    ui.control<QCheckBox>("select_all")->setChecked(true);
    ui.control<QPushButton>("button_run")->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui.dialogs.messages.size(), 1, 120000);

    QCOMPARE(ui.dialogs.messages.first().text, QStringLiteral("Conversions are done!"));
    QVERIFY(!TestMedia::videoStream(card + "/out/card/DCIM/a.avi").isEmpty());
    QVERIFY(!TestMedia::videoStream(card + "/out/loose.avi").isEmpty());
    QVERIFY(!QFileInfo::exists(card + "/DCIM/a.avi"));
}

void Form1SubFoldersTest::refusesToRunIntoAnUnusableOutputFolder() {
    WindowFixture ui;
    touch(ui.root.filePath("a.mp4"));
    touch(ui.root.filePath("in-the-way"));
    ui.addFolder(ui.root.path());
    ui.control<QCheckBox>("select_all")->setChecked(true);
    ui.control<QLineEdit>("textBox_output_dir")->setText(ui.root.filePath("in-the-way/out"));

    ui.control<QPushButton>("button_run")->click();

    QCOMPARE(ui.dialogs.messages.size(), 1);
    QVERIFY2(ui.dialogs.messages.first().text.startsWith("The output folder \"" +
                                                         ui.root.filePath("in-the-way/out") +
                                                         "\" cannot be created: "),
             qPrintable(ui.dialogs.messages.first().text));
    QCOMPARE(ui.control<QTabWidget>("tabControl1")->currentIndex(), 2); // Options, to mend it
    QCOMPARE(ui.control<QPushButton>("button_run")->text(), QStringLiteral("Run"));
}

void Form1SubFoldersTest::listsOneRowPerRecording_data() {
    QTest::addColumn<bool>("join");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("firstTip");
    QTest::addColumn<QStringList>("outputs");
    QTest::newRow("joined") << true << QStringList{"card/DCIM/100GOPRO/GX010042.MP4"}
                            << "One recording in 2 parts: GX010042.MP4, GX020042.MP4"
                            << QStringList{"GX010042.AVI"};
    QTest::newRow("apart") << false
                           << QStringList{"card/DCIM/100GOPRO/GX010042.MP4",
                                          "card/DCIM/100GOPRO/GX020042.MP4"}
                           << "" << QStringList{"GX010042.AVI", "GX020042.AVI"};
}

// From the card's root without Include sub-folders; the camera's proxies are no rows, and a
// recording's outputs are named after its first part only.
void Form1SubFoldersTest::listsOneRowPerRecording() {
    QFETCH(bool, join);
    QFETCH(QStringList, rows);
    QFETCH(QString, firstTip);
    QFETCH(QStringList, outputs);
    WindowFixture ui;
    const QString chapters = ui.root.filePath("card/DCIM/100GOPRO/");
    QVERIFY(QDir().mkpath(chapters));
    for (const char* name : {"GX010042.MP4", "GX020042.MP4", "GL010042.LRV", "GL020042.LRV"}) {
        QVERIFY(TestMedia::copyClip(chapters + name));
    }
    ui.control<QCheckBox>("check_join_parts")->setChecked(join);
    ui.addFolder(ui.root.filePath("card"));
    QCOMPARE(rowsUnder(ui), rows);
    const auto* list = ui.control<QListWidget>(QStringLiteral("MP4ListBox"));
    QCOMPARE(list->item(0)->toolTip(), firstTip);

    ui.control<QCheckBox>("select_all")->setChecked(true);
    ui.runToEndMessage();
    QCOMPARE(QDir(chapters).entryList({"*.AVI"}, QDir::Files), outputs);
    // The row's status adds to what it says of the recording.
    QVERIFY2(list->item(0)->toolTip().startsWith(firstTip), qPrintable(list->item(0)->toolTip()));

    // A chapter dropped on its own comes with its camera's proxy.
    ui.window().addPaths({chapters + "GX020042.MP4"});
    ui.waitUntilListed();
    const QModelIndex dropped = list->model()->index(list->count() - 1, 0);
    QCOMPARE(CheckListBox::recordingOf(dropped).cameraProxies,
             QStringList{chapters + "GL020042.LRV"});
}

// Two folders added without their sub-folders, one inside the other: ticking lists what their
// sub-folders hold, each clip once; unticking and ticking again change nothing.
void Form1SubFoldersTest::tickingListsTheSubFoldersOfFoldersAdded() {
    WindowFixture ui;
    for (const char* name : {"clips/top.mp4", "clips/sub/a.mp4", "clips/sub/deeper/b.mp4",
                             "clips/AVI_HQ/top_hq.mp4", "elsewhere/c.mp4"}) {
        touch(ui.root.filePath(name));
    }
    auto* subFolders = ui.control<QCheckBox>("check_subfolders");
    QVERIFY(!subFolders->isChecked());
    ui.addFolder(ui.root.filePath("clips"));
    ui.addFolder(ui.root.filePath("clips/sub"));
    QCOMPARE(rowsUnder(ui), (QStringList{"clips/top.mp4", "clips/sub/a.mp4"}));
    const QStringList withSubFolders = {"clips/top.mp4", "clips/sub/a.mp4",
                                        "clips/sub/deeper/b.mp4"};

    subFolders->click();
    ui.waitUntilListed();
    QCOMPARE(rowsUnder(ui).join(", "), withSubFolders.join(", "));

    subFolders->click();
    ui.waitUntilListed();
    QCOMPARE(rowsUnder(ui).join(", "), withSubFolders.join(", "));
    subFolders->click();
    ui.waitUntilListed();
    QCOMPARE(rowsUnder(ui).join(", "), withSubFolders.join(", "));

    // After Clear no folder is in the list any more.
    ui.control<QPushButton>("button_clear")->click();
    subFolders->click();
    subFolders->click();
    ui.waitUntilListed();
    QCOMPARE(rowsUnder(ui), QStringList());
}

QTEST_MAIN(Form1SubFoldersTest)
#include "Form1SubFoldersTest.moc"
