// An offloaded roll added to the window's list: read again against its manifest off the
// window's thread, each clip's row noted (as offloaded, changed, not in the manifest), the count
// and the files that are not as sealed in the log, and nothing written to the roll.
#include "CheckListBox.h"
#include "RollCheckView.h"
#include "SealedRoll.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>

using namespace Reelprep;

class Form1RollTest : public QObject {
    Q_OBJECT

private slots:
    void notesEachRowOfARollAddedToTheList();
    void leavesAFolderWithoutManifestUnnoted();
};

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The note of each row by its file name, once every row has one.
QMap<QString, QString> notesOf(const QListWidget* list) {
    QMap<QString, QString> notes;
    for (int row = 0; row < list->count(); ++row) {
        notes.insert(QFileInfo(list->item(row)->text()).fileName(),
                     list->item(row)->data(RollCheckView::RollNoteRole).toString());
    }
    return notes;
}

} // namespace

void Form1RollTest::notesEachRowOfARollAddedToTheList() {
    WindowFixture ui;
    const QString roll = ui.root.filePath("A001");
    writeFile(roll + "/Clips/A001C001.MOV", "first clip");
    writeFile(roll + "/Clips/A001C002.MOV", "second clip");
    writeFile(roll + "/Clips/A001C002M01.XML", "its sidecar");
    QVERIFY(!SealedRoll::seal(roll).startsWith("not sealed"));
    writeFile(roll + "/Clips/A001C002.MOV", "second clip, changed");
    writeFile(roll + "/Clips/A001C003.MOV", "shot after the offload");
    const QStringList generations = QDir(roll + "/ascmhl").entryList(QDir::Files);

    ui.control<QCheckBox>("check_subfolders")->setChecked(true);
    ui.addFolder(roll);
    const auto* list = ui.control<QListWidget>("MP4ListBox");
    QCOMPARE(list->count(), 3);
    QTRY_VERIFY(!notesOf(list).values().contains(QString()));
    const QMap<QString, QString> notes = notesOf(list);
    QCOMPARE(notes.value("A001C001.MOV"), "Verified against the roll's manifest: as offloaded.");
    QVERIFY2(notes.value("A001C002.MOV").startsWith("Not as offloaded: its content changed"),
             qPrintable(notes.value("A001C002.MOV")));
    QCOMPARE(notes.value("A001C003.MOV"), "Not in the roll's manifest: added after the offload.");
    QVERIFY(list->item(0)->toolTip().contains(
        notes.value(QFileInfo(list->item(0)->text()).fileName())));
    QVERIFY2(ui.log().contains("2 of 3 files of A001 verified against its manifest; 1 changed, 0 "
                               "missing, 1 new."),
             qPrintable(ui.log()));
    QVERIFY(ui.log().contains("changed: Clips/A001C002.MOV: its content changed"));
    QVERIFY(ui.log().contains("new: Clips/A001C003.MOV"));
    QCOMPARE(QDir(roll + "/ascmhl").entryList(QDir::Files), generations);
}

void Form1RollTest::leavesAFolderWithoutManifestUnnoted() {
    WindowFixture ui;
    writeFile(ui.root.filePath("card/A001C001.MOV"), "a clip");
    ui.addFolder(ui.root.filePath("card"));
    const auto* list = ui.control<QListWidget>("MP4ListBox");
    QCOMPARE(list->count(), 1);
    QTest::qWait(200);
    QVERIFY(list->item(0)->data(RollCheckView::RollNoteRole).toString().isEmpty());
    QVERIFY(!ui.log().contains("manifest"));
    QVERIFY(!QFileInfo::exists(ui.root.filePath("card/ascmhl")));
}

QTEST_MAIN(Form1RollTest)
#include "Form1RollTest.moc"
