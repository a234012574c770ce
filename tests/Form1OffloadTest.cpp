// "Copy the card first, to" on the window's Run page: Run copies the checked files' card to the
// folders named, proven and sealed, then converts from the copy into the roll's prepared
// folder; without a folder it says so and runs nothing.
#include "TestMedia.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

class Form1OffloadTest : public QObject {
    Q_OBJECT

private slots:
    void runCopiesTheCardFirstAndConvertsFromTheCopy();
    void runWithoutAFolderToCopyToSaysSo();

private:
    // A card with one clip, listed and ticked, the copy asked for.
    static void prepare(WindowFixture& ui, const QString& card);
};

void Form1OffloadTest::prepare(WindowFixture& ui, const QString& card) {
    QVERIFY(QDir().mkpath(card + QStringLiteral("/DCIM/100MEDIA")));
    QVERIFY(TestMedia::makeClip(card + QStringLiteral("/DCIM/100MEDIA/C0001.MP4")));
    ui.control<QCheckBox>(QStringLiteral("check_subfolders"))->setChecked(true);
    ui.addFolder(card);
    ui.control<QAbstractButton>(QStringLiteral("select_all"))->click();
    ui.control<QCheckBox>(QStringLiteral("check_gen_copy"))->setChecked(true);
    ui.control<QCheckBox>(QStringLiteral("check_offload"))->setChecked(true);
}

void Form1OffloadTest::runCopiesTheCardFirstAndConvertsFromTheCopy() {
    WindowFixture ui;
    const QString card = ui.root.filePath(QStringLiteral("A006"));
    prepare(ui, card);
    const QString raid = ui.root.filePath(QStringLiteral("Raid"));
    const QString shuttle = ui.root.filePath(QStringLiteral("Shuttle"));
    ui.control<QLineEdit>(QStringLiteral("textBox_offload_to"))->setText(raid);
    ui.control<QLineEdit>(QStringLiteral("textBox_offload_to2"))->setText(shuttle);

    ui.runToEndMessage();
    QCOMPARE(ui.dialogs.messages.last().text, QStringLiteral("Conversions are done!"));
    for (const QString& destination : {raid, shuttle}) {
        QVERIFY(QFileInfo::exists(destination + QStringLiteral("/A006/DCIM/100MEDIA/C0001.MP4")));
        QCOMPARE(QDir(destination + QStringLiteral("/A006/ascmhl"))
                     .entryList({QStringLiteral("*.mhl")}, QDir::Files)
                     .size(),
                 1);
    }
    QVERIFY2(ui.log().contains(QStringLiteral("verified on 2 of 2 destinations")),
             qPrintable(ui.log()));
    // Converted from the copy, outside the sealed roll; nothing written to the card.
    QCOMPARE(QDir(raid + QStringLiteral("/A006_prepared/A006/DCIM/100MEDIA"))
                 .entryList(QDir::Files)
                 .size(),
             1);
    QCOMPARE(QDir(raid + QStringLiteral("/A006/DCIM/100MEDIA")).entryList(QDir::Files).size(), 1);
    QCOMPARE(QDir(card + QStringLiteral("/DCIM/100MEDIA")).entryList(QDir::Files).size(), 1);
}

void Form1OffloadTest::runWithoutAFolderToCopyToSaysSo() {
    WindowFixture ui;
    const QString card = ui.root.filePath(QStringLiteral("A007"));
    prepare(ui, card);

    ui.control<QAbstractButton>(QStringLiteral("button_run"))->click();
    QTRY_COMPARE(ui.dialogs.messages.size(), 1);
    QCOMPARE(ui.dialogs.messages.first().text,
             QStringLiteral("Copy the card first: name a folder to copy it to."));
    QCOMPARE(ui.control<QAbstractButton>(QStringLiteral("button_run"))->text(),
             QStringLiteral("Run"));
    QCOMPARE(QDir(card + QStringLiteral("/DCIM/100MEDIA")).entryList(QDir::Files).size(), 1);
}

QTEST_MAIN(Form1OffloadTest)
#include "Form1OffloadTest.moc"
