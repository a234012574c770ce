// What each row of the file list shows besides its path: a mark that tells every end of a run
// apart by its icon and its words (a running job's percent, the first words of why), one line
// of the clip's facts, and a picture, kept in the cache; a file that cannot be read gets a
// plain icon and why.
#include "CheckListBox.h"
#include "ClipRowDelegate.h"
#include "FakeFfmpegOnPath.h"
#include "TestMedia.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <optional>

using namespace Reelprep;

Q_DECLARE_METATYPE(TestMedia::ClipSpec)

class Form1RowsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void marksTellEachEndApart();
    void runningRowShowsItsPercentUntilStopped();
    void factsLineSaysWhatTheClipHolds_data();
    void factsLineSaysWhatTheClipHolds();
    void unreadableClipGetsAPlainIconAndWhy();
    void picturesAreCachedForTheFileAsItIs();

private:
    QListWidget* list() { return m_ui->control<QListWidget>("MP4ListBox"); }
    QString mark(int row) { return data(row, CheckListBox::MarkRole).toString(); }
    QString facts(int row) { return data(row, CheckListBox::FactsRole).toString(); }
    QImage icon(int row) { return list()->item(row)->icon().pixmap(16).toImage(); }
    QImage picture(int row) {
        return data(row, CheckListBox::ThumbnailRole).value<QPixmap>().toImage();
    }
    QVariant data(int row, int role) { return list()->item(row)->data(role); }
    void waitForFacts();
    QStringList cachedPictures() const;
    void click(const QString& name) { m_ui->control<QAbstractButton>(name)->click(); }

    std::optional<WindowFixture> m_ui;
};

namespace {

// The facts without the size on disk, which the encoder's version decides.
QString withoutSize(const QString& facts) {
    QStringList kept = facts.split(QStringLiteral(" \u00b7 "));
    kept.removeIf([](const QString& fact) {
        static const QRegularExpression Size(R"(^\d+(\.\d)? (bytes|kB|MB)$)");
        return Size.match(fact).hasMatch();
    });
    return kept.join(QStringLiteral(" \u00b7 "));
}

} // namespace

void Form1RowsTest::init() {
    m_ui.emplace();
    QVERIFY(m_ui->show());
}

void Form1RowsTest::cleanup() {
    m_ui.reset();
    QCOMPARE(runningFakeFfmpegs(), 0);
}

void Form1RowsTest::waitForFacts() {
    for (int row = 0; row < list()->count(); ++row) {
        QTRY_VERIFY_WITH_TIMEOUT(!facts(row).isEmpty(), 30000);
    }
}

QStringList Form1RowsTest::cachedPictures() const {
    return QDir(m_ui->cacheHome.folder.filePath("reelprep/thumbnails")).entryList(QDir::Files);
}

// A phone clip whose copy lies on its side is done with a note, not plain done.
void Form1RowsTest::marksTellEachEndApart() {
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("cut.mp4"), {true, 25, 4.0, true}));
    QVERIFY(TestMedia::cutOffHalf(m_ui->root.filePath("cut.mp4")));
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("exists.mp4")));
    QVERIFY(TestMedia::writeFile(m_ui->root.filePath("exists.avi"), "converted before"));
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("good.mp4")));
    TestMedia::ClipSpec phone;
    phone.rotation = 90;
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("phone.mp4"), phone));
    m_ui->addFolder(m_ui->root.path());
    QCOMPARE(mark(0), QString()); // no run yet
    click("select_all");

    m_ui->runToEndMessage();

    const QStringList expected = {
        "Failed: output check failed: ",
        "Skipped (output exists): \"" + m_ui->root.filePath("exists.avi") + "\" exists",
        "Done",
        "Done with a note: The AVI copy does not keep this clip's rotation (90 degrees",
    };
    for (int row = 0; row < expected.size(); ++row) {
        QVERIFY2(mark(row).startsWith(expected.at(row)), qPrintable(mark(row)));
        for (int other = 0; other < row; ++other) {
            QVERIFY2(icon(row) != icon(other), qPrintable(mark(row)));
        }
    }
    QCOMPARE(mark(2), QStringLiteral("Done"));
}

void Form1RowsTest::runningRowShowsItsPercentUntilStopped() {
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("a.mp4")));
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("b.mp4")));
    m_ui->addFolder(m_ui->root.path());
    const FakeFfmpegOnPath stuckAt37Percent("progress");
    click("select_all");

    click("button_run");
    QTRY_COMPARE_WITH_TIMEOUT(mark(0), QStringLiteral("Running: 37%"), 10000);
    QCOMPARE(mark(1), QStringLiteral("Queued"));

    click("button_run"); // Stop
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->dialogs.messages.size(), 1, 10000);
    QVERIFY2(mark(0).startsWith("Stopped: the conversion was stopped"), qPrintable(mark(0)));
    QCOMPARE(mark(1), QStringLiteral("Stopped: the run ended before this job was done"));
    QVERIFY(icon(0) != QImage());
}

void Form1RowsTest::factsLineSaysWhatTheClipHolds_data() {
    QTest::addColumn<TestMedia::ClipSpec>("clip");
    QTest::addColumn<QString>("facts");

    const QString dot = QStringLiteral(" \u00b7 ");
    QTest::newRow("H.264 with sound")
        << TestMedia::ClipSpec{}
        << QStringList{"0:01", "320x180", "25 fps", "H.264 8-bit", "1 audio track"}.join(dot);
    TestMedia::ClipSpec hdr;
    hdr.seconds = 2.0;
    hdr.pixelFormat = QStringLiteral("yuv420p10le");
    hdr.hlg = true;
    hdr.audioTracks = 2;
    QTest::newRow("10-bit HLG, two tracks")
        << hdr
        << QStringList{"0:02", "320x180", "25 fps", "H.264 10-bit", "BT.2020 HLG", "2 audio tracks"}
               .join(dot);
    TestMedia::ClipSpec phone;
    phone.withAudio = false;
    phone.exactRate = QStringLiteral("30000/1001");
    phone.droppedFrames = true;
    phone.width = 180;
    phone.height = 320;
    QTest::newRow("a phone's silent clip, frames dropped")
        << phone
        << QStringList{"0:01", "180x320", "29.97 fps VFR", "H.264 8-bit", "no audio"}.join(dot);
}

void Form1RowsTest::factsLineSaysWhatTheClipHolds() {
    QFETCH(TestMedia::ClipSpec, clip);
    QFETCH(QString, facts);
    QVERIFY(TestMedia::copyClip(m_ui->root.filePath("clip.mp4"), clip));
    m_ui->addFolder(m_ui->root.path());

    waitForFacts();
    QCOMPARE(withoutSize(this->facts(0)), facts);
    QVERIFY2(this->facts(0).contains(" kB"), qPrintable(this->facts(0)));
    QCOMPARE(list()->item(0)->text(), m_ui->root.filePath("clip.mp4")); // still the path
    QTRY_VERIFY(!picture(0).isNull());
    const QSize box(ClipRowDelegate::PictureWidth, ClipRowDelegate::PictureHeight);
    QCOMPARE(picture(0).size(), QSize(clip.width, clip.height).scaled(box, Qt::KeepAspectRatio));
}

// Beside it, a recording in two parts, whose facts are both parts' length and size.
void Form1RowsTest::unreadableClipGetsAPlainIconAndWhy() {
    QVERIFY(TestMedia::writeFile(m_ui->root.filePath("broken.mp4"), "not a video at all"));
    const QString chapters = m_ui->root.filePath("card/DCIM/100GOPRO/");
    QVERIFY(QDir().mkpath(chapters));
    for (const char* name : {"GX010042.MP4", "GX020042.MP4"}) {
        QVERIFY(TestMedia::copyClip(chapters + name));
    }
    m_ui->control<QCheckBox>("check_subfolders")->setChecked(true);
    m_ui->addFolder(m_ui->root.path());
    QCOMPARE(list()->count(), 2);
    waitForFacts();

    const int broken = list()->item(0)->text().endsWith("broken.mp4") ? 0 : 1;
    QVERIFY2(facts(broken).startsWith("Cannot be shown: "), qPrintable(facts(broken)));
    QVERIFY2(facts(broken).contains("broken.mp4"), qPrintable(facts(broken)));
    QCOMPARE(list()->item(broken)->toolTip(), facts(broken));
    const QPixmap plain =
        list()->style()->standardIcon(QStyle::SP_FileIcon).pixmap(ClipRowDelegate::PictureHeight);
    QCOMPARE(picture(broken), plain.toImage());

    const int recording = 1 - broken;
    QVERIFY2(facts(recording).startsWith("0:02 \u00b7 320x180"), qPrintable(facts(recording)));
    QVERIFY2(facts(recording).endsWith(" \u00b7 2 parts joined"), qPrintable(facts(recording)));
    QTRY_VERIFY(!picture(recording).isNull());
    QVERIFY(picture(recording) != plain.toImage());

    // A run's status adds to the reason; it does not replace it.
    m_ui->clickRow(broken);
    m_ui->runToEndMessage();
    QVERIFY2(mark(broken).startsWith("Failed: "), qPrintable(mark(broken)));
    QVERIFY2(list()->item(broken)->toolTip().startsWith(facts(broken) + "\nFailed: "),
             qPrintable(list()->item(broken)->toolTip()));
}

// Adding a clip again takes no new picture; the same path changed since gets one of its own.
void Form1RowsTest::picturesAreCachedForTheFileAsItIs() {
    const QString clip = m_ui->root.filePath("a.mp4");
    QVERIFY(TestMedia::copyClip(clip));
    m_ui->addFolder(m_ui->root.path());
    QTRY_VERIFY_WITH_TIMEOUT(!picture(0).isNull(), 30000);
    QCOMPARE(cachedPictures().size(), 1);
    const QString cached =
        m_ui->cacheHome.folder.filePath("reelprep/thumbnails/") + cachedPictures().first();
    const QDateTime taken = QFileInfo(cached).lastModified();

    m_ui->addFolder(m_ui->root.path());
    QTRY_VERIFY_WITH_TIMEOUT(!picture(1).isNull(), 30000);
    QCOMPARE(cachedPictures().size(), 1);
    QCOMPARE(QFileInfo(cached).lastModified(), taken);

    QVERIFY(QFile::remove(clip));
    QVERIFY(TestMedia::copyClip(clip, {true, 25, 2.0}));
    m_ui->addFolder(m_ui->root.path());
    QTRY_VERIFY_WITH_TIMEOUT(!picture(2).isNull(), 30000);
    QCOMPARE(cachedPictures().size(), 2); // no partial file left beside them
}

QTEST_MAIN(Form1RowsTest)
#include "Form1RowsTest.moc"
