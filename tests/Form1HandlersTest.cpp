// The window's handlers, driven through the named controls: Add (through the scripted folder
// dialog), All, clicks on the file list, the audio indicators, the HQ codec description, Run
// with nothing to do, files and folders dropped on the list, the Delete key, Enter in the
// folder field, the paths given at start and the row's menu.
#include "CheckListBox.h"
#include "FakeFfmpegOnPath.h"
#include "OutputFormat.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Reelprep;

class Form1HandlersTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addListsMp4FilesOfChosenFolders_data();
    void addListsMp4FilesOfChosenFolders();
    void allChecksAndSelectsEveryRow();
    void clickOnRowSelectsAndTogglesOnce_data();
    void clickOnRowSelectsAndTogglesOnce();
    void audioIndicatorsFollowOptions_data();
    void audioIndicatorsFollowOptions();
    void codecDescriptionFollowsHQCodec_data();
    void codecDescriptionFollowsHQCodec();
    void runWithNothingToDoWarns_data();
    void runWithNothingToDoWarns();
    void dropAddsFoldersAndMp4Files_data();
    void dropAddsFoldersAndMp4Files();
    void pathsGivenAtStartAreAddedAsDropsAre();
    void deleteRemovesSelectedRowOnlyWhenIdle();
    void enterInFolderFieldAddsItAsAddDoes_data();
    void enterInFolderFieldAddsItAsAddDoes();
    void pathsGivenAtStartListAsAddDoes_data();
    void pathsGivenAtStartListAsAddDoes();
    void rowMenuOpensFoldersAndRemovesRow_data();
    void rowMenuOpensFoldersAndRemovesRow();

private:
    QStringList listed();
    // Every row: its text and the folder it was added with.
    QStringList rowsAndFolders();

    std::optional<WindowFixture> m_ui;
};

namespace {

const QString HuffYUVText = QStringLiteral(
    "Robust and well know lossless codec but need an YV12->YUY2 conversion (slower).");
const QString FFVHuffText = QStringLiteral(
    "(not so)Experimental YV12 lossless codec, need a well-configured FFDSHOW/VFW installation. "
    "Compress better and faster than HuffYUV.");
const QString Cancel;

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Where a click lands on a row: on its text, or on its check box at the left.
QPoint rowPoint(QListWidget* list, int row, bool onCheckBox) {
    const QRect rect = list->visualItemRect(list->item(row));
    if (!onCheckBox) {
        return rect.center() + QPoint(rect.width() / 4, 0);
    }
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
    return {rect.left() + margin + indicator / 2, rect.center().y()};
}

// Drops `urls` on the list as a file manager does: enter, then drop. False when the list turns
// them away.
bool dropOn(QListWidget* list, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    return drop.isAccepted();
}

} // namespace

void Form1HandlersTest::init() {
    m_ui.emplace();
    QVERIFY(m_ui->show());
}

void Form1HandlersTest::cleanup() {
    m_ui.reset();
}

QStringList Form1HandlersTest::listed() {
    QStringList texts;
    auto* list = m_ui->control<QListWidget>("MP4ListBox");
    for (int row = 0; row < list->count(); ++row) {
        texts << list->item(row)->text();
    }
    return texts;
}

void Form1HandlersTest::addListsMp4FilesOfChosenFolders_data() {
    QTest::addColumn<QStringList>("choices");  // folders under the root; Cancel cancels
    QTest::addColumn<QStringList>("expected"); // listed paths under the root
    QTest::addColumn<QString>("field");        // folder shown, under the root
    QTest::addColumn<bool>("warned");

    const QStringList clips = {"clips/A.MP4", "clips/b.mp4", "clips/c.Mp4"};
    QTest::newRow("mp4 files only, sorted ignoring case")
        << QStringList{"clips"} << clips << "clips" << false;
    QTest::newRow("same folder twice lists it twice")
        << QStringList{"clips", "clips"} << clips + clips << "clips" << false;
    QTest::newRow("cancel changes nothing")
        << QStringList{"clips", Cancel} << clips << "clips" << false;
    QTest::newRow("folder without mp4 files: only the field changes")
        << QStringList{"clips", "empty"} << clips << "empty" << false;
    QTest::newRow("folder that cannot be listed")
        << QStringList{"clips", "gone"} << clips << "gone" << true;
}

void Form1HandlersTest::addListsMp4FilesOfChosenFolders() {
    QFETCH(QStringList, choices);
    QFETCH(QStringList, expected);
    QFETCH(QString, field);
    QFETCH(bool, warned);
    for (const char* name :
         {"clips/b.mp4", "clips/A.MP4", "clips/c.Mp4", "clips/notes.txt", "clips/b.mp4.txt",
          "clips/.hidden.mp4", "clips/inner.mp4/d.mp4", "empty/e.avi"}) {
        touch(m_ui->root.filePath(name));
    }
    for (const QString& choice : std::as_const(choices)) {
        m_ui->addFolder(choice.isEmpty() ? Cancel : m_ui->root.filePath(choice));
    }

    QStringList expectedPaths;
    for (const QString& path : std::as_const(expected)) {
        expectedPaths << m_ui->root.filePath(path);
    }
    QCOMPARE(listed(), expectedPaths);
    auto* list = m_ui->control<QListWidget>("MP4ListBox");
    for (int row = 0; row < list->count(); ++row) {
        QCOMPARE(list->item(row)->checkState(), Qt::Unchecked);
    }
    QCOMPARE(m_ui->control<QLineEdit>("textBox_mp4_dir")->text(), m_ui->root.filePath(field));
    QCOMPARE(m_ui->dialogs.messages.size(), warned ? 1 : 0);
    if (warned) {
        QCOMPARE(m_ui->dialogs.messages.first().icon, QMessageBox::Warning);
        QVERIFY(m_ui->dialogs.messages.first().text.contains(m_ui->root.filePath("gone")));
        QVERIFY(m_ui->control<QPlainTextEdit>("errorTextBox")
                    ->toPlainText()
                    .contains(m_ui->dialogs.messages.first().text));
    }
}

void Form1HandlersTest::allChecksAndSelectsEveryRow() {
    for (int i = 1; i <= 5; ++i) {
        touch(m_ui->root.filePath(QStringLiteral("clips/%1.mp4").arg(i)));
    }
    m_ui->addFolder(m_ui->root.filePath("clips"));
    auto* list = m_ui->control<QListWidget>("MP4ListBox");
    auto* all = m_ui->control<QCheckBox>("select_all");
    const auto checkedRows = [list] {
        QList<int> rows;
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->checkState() == Qt::Checked) {
                rows << row;
            }
        }
        return rows;
    };

    all->click();
    QCOMPARE(checkedRows(), (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(4)});

    all->click();
    QCOMPARE(checkedRows(), QList<int>());
    QVERIFY(list->selectedItems().isEmpty());

    all->click();
    m_ui->addFolder(m_ui->root.filePath("clips"));
    QCOMPARE(list->count(), 10);
    QCOMPARE(checkedRows(), (QList<int>{0, 1, 2, 3, 4}));
}

void Form1HandlersTest::clickOnRowSelectsAndTogglesOnce_data() {
    QTest::addColumn<bool>("onCheckBox");
    QTest::newRow("click on the text") << false;
    QTest::newRow("click on the check box") << true;
}

void Form1HandlersTest::clickOnRowSelectsAndTogglesOnce() {
    QFETCH(bool, onCheckBox);
    touch(m_ui->root.filePath("clips/a.mp4"));
    touch(m_ui->root.filePath("clips/b.mp4"));
    m_ui->addFolder(m_ui->root.filePath("clips"));
    auto* list = m_ui->control<QListWidget>("MP4ListBox");
    const auto click = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(list, row, onCheckBox));
    };

    click(0);
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});

    click(1);
    QCOMPARE(list->item(1)->checkState(), Qt::Checked);
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(1)});

    click(1);
    QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(1)});
}

void Form1HandlersTest::audioIndicatorsFollowOptions_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("uncompressedEnabled");
    QTest::addColumn<bool>("mp2Enabled");
    QTest::addColumn<bool>("mp2Checked");

    const QString lq = QStringLiteral("check_gen_LQ");
    const QString noAudio = QStringLiteral("check_no_audio");
    QTest::newRow("LQ on: MP2 enabled and checked") << QStringList{lq} << true << true << true;
    QTest::newRow("LQ off again: MP2 disabled, still checked")
        << QStringList{lq, lq} << true << false << true;
    QTest::newRow("No Audio on: both disabled") << QStringList{noAudio} << false << false << false;
    QTest::newRow("No Audio off again: both enabled without LQ")
        << QStringList{noAudio, noAudio} << true << true << false;
    QTest::newRow("LQ while No Audio: MP2 stays disabled")
        << QStringList{noAudio, lq} << false << false << false;
    QTest::newRow("No Audio after LQ: MP2 disabled, still checked")
        << QStringList{lq, noAudio} << false << false << true;
}

void Form1HandlersTest::audioIndicatorsFollowOptions() {
    QFETCH(QStringList, clicks);
    QFETCH(bool, uncompressedEnabled);
    QFETCH(bool, mp2Enabled);
    QFETCH(bool, mp2Checked);

    for (const QString& name : std::as_const(clicks)) {
        QTest::mouseClick(m_ui->control(name), Qt::LeftButton);
    }

    auto* uncompressed = m_ui->control<QCheckBox>("check_uncomp_audio");
    auto* mp2 = m_ui->control<QCheckBox>("check_mp3_audio");
    QCOMPARE(uncompressed->isEnabled(), uncompressedEnabled);
    QVERIFY(uncompressed->isChecked()); // indicators keep their check marks
    QCOMPARE(mp2->isEnabled(), mp2Enabled);
    QCOMPARE(mp2->isChecked(), mp2Checked);
}

void Form1HandlersTest::codecDescriptionFollowsHQCodec_data() {
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<QString>("description");
    QTest::newRow("FFVHuff") << QList<int>{1} << FFVHuffText;
    QTest::newRow("FFVHuff, then HuffYUV again") << QList<int>{1, 0} << HuffYUVText;
    QTest::newRow("DNxHR") << QList<int>{2} << findOutputFormat(u"dnxhr")->description;
}

void Form1HandlersTest::codecDescriptionFollowsHQCodec() {
    QFETCH(QList<int>, choices);
    QFETCH(QString, description);
    auto* combo = m_ui->control<QComboBox>("combo_codec_HQ");
    for (int choice : std::as_const(choices)) {
        combo->setCurrentIndex(choice);
    }
    QCOMPARE(m_ui->control<QLabel>("label_codec_HQ")->text(), description);

    // The text wraps in its panel, which may scroll down but never sideways.
    QVERIFY(m_ui->show());
    m_ui->control<QTabWidget>("tabControl1")->setCurrentIndex(1);
    auto* panel = m_ui->control<QScrollArea>("panel_codec_HQ");
    QVERIFY(panel->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff);
    const QLabel* label = m_ui->control<QLabel>("label_codec_HQ");
    if (description == HuffYUVText) { // short enough to need no scroll bar
        QVERIFY(!panel->verticalScrollBar()->isVisible());
    }
    QVERIFY2(label->geometry().right() < panel->viewport()->width(),
             qPrintable(QString("label ends at %1, the panel shows %2")
                            .arg(label->geometry().right())
                            .arg(panel->viewport()->width())));
    // Every line of it can be seen: the label holds the whole wrapped text, and what the panel
    // does not show at once is under a scroll bar that shows.
    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
             qPrintable(QString("the label is %1 high, its text %2")
                            .arg(label->height())
                            .arg(label->heightForWidth(label->width()))));
    QVERIFY(panel->widget()->height() > label->geometry().bottom());
    QTRY_COMPARE(panel->verticalScrollBar()->isVisible(),
                 panel->widget()->height() > panel->viewport()->height());
    if (panel->verticalScrollBar()->isVisible()) { // whole lines, scrolled line by line
        const int line = label->fontMetrics().lineSpacing();
        QCOMPARE((panel->viewport()->height() - label->y()) % line, 0);
        QCOMPARE(panel->verticalScrollBar()->singleStep(), line);
    }

    // Text typed into the list that names no codec leaves the description alone.
    combo->setEditText(QStringLiteral("x264"));
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(m_ui->control<QLabel>("label_codec_HQ")->text(), description);
}

void Form1HandlersTest::runWithNothingToDoWarns_data() {
    QTest::addColumn<bool>("withFiles");
    QTest::newRow("empty list") << false;
    QTest::newRow("files checked, none selected") << true;
}

void Form1HandlersTest::runWithNothingToDoWarns() {
    QFETCH(bool, withFiles);
    if (withFiles) {
        touch(m_ui->root.filePath("clips/a.mp4"));
        m_ui->addFolder(m_ui->root.filePath("clips"));
        m_ui->control<QListWidget>("MP4ListBox")->item(0)->setCheckState(Qt::Checked);
    }

    m_ui->control<QPushButton>("button_run")->click();

    QCOMPARE(m_ui->dialogs.messages.size(), 1);
    QCOMPARE(m_ui->dialogs.messages.first().text,
             QStringLiteral("Nothing to do, please select a file or directory."));
    QCOMPARE(m_ui->dialogs.messages.first().icon, QMessageBox::Warning);
    QVERIFY(m_ui->control("label_done_jobs")->isHidden());
    QVERIFY(m_ui->control("progressBar1")->isHidden());
    QCOMPARE(m_ui->control<QPushButton>("button_run")->text(), QStringLiteral("Run"));
    QVERIFY(QDir(m_ui->root.filePath("clips")).entryList({"*.avi"}).isEmpty());
}

void Form1HandlersTest::dropAddsFoldersAndMp4Files_data() {
    QTest::addColumn<QStringList>("dropped");  // under the root, or a URL with a scheme
    QTest::addColumn<QStringList>("expected"); // listed, under the root
    QTest::addColumn<QString>("field");        // folder shown, under the root; empty: unchanged
    QTest::addColumn<QStringList>("ignored");  // named in a note in the log

    QTest::newRow("folder: its MP4 files, sorted, as Add lists them")
        << QStringList{"clips"} << QStringList{"clips/A.MP4", "clips/b.mp4"} << "clips"
        << QStringList();
    QTest::newRow("MP4 files in any case, in the order dropped")
        << QStringList{"loose/X.Mp4", "clips/b.mp4"} << QStringList{"loose/X.Mp4", "clips/b.mp4"}
        << QString() << QStringList();
    QTest::newRow("anything else is left out with a note")
        << QStringList{"loose/readme.txt", "gone.mp4", "https://example.org/c.mp4"} << QStringList()
        << QString() << QStringList{"loose/readme.txt", "gone.mp4", "https://example.org/c.mp4"};
    QTest::newRow("a hidden MP4 file, as Add skips it")
        << QStringList{"clips/.hidden.mp4"} << QStringList() << QString()
        << QStringList{"clips/.hidden.mp4"};
    QTest::newRow("a mix") << QStringList{"loose/readme.txt", "clips", "loose/X.Mp4"}
                           << QStringList{"clips/A.MP4", "clips/b.mp4", "loose/X.Mp4"} << "clips"
                           << QStringList{"loose/readme.txt"};
}

void Form1HandlersTest::dropAddsFoldersAndMp4Files() {
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, expected);
    QFETCH(QString, field);
    QFETCH(QStringList, ignored);
    for (const char* name : {"clips/b.mp4", "clips/A.MP4", "clips/notes.txt", "clips/.hidden.mp4",
                             "loose/X.Mp4", "loose/readme.txt"}) {
        touch(m_ui->root.filePath(name));
    }
    const auto underRoot = [this](const QString& name) {
        return name.contains("://") ? name : m_ui->root.filePath(name);
    };
    QList<QUrl> urls;
    for (const QString& name : std::as_const(dropped)) {
        urls << (name.contains("://") ? QUrl(name) : QUrl::fromLocalFile(underRoot(name)));
    }

    QVERIFY(dropOn(m_ui->control<QListWidget>("MP4ListBox"), urls));
    m_ui->waitUntilListed();

    QStringList expectedPaths;
    for (const QString& name : std::as_const(expected)) {
        expectedPaths << underRoot(name);
    }
    QCOMPARE(listed(), expectedPaths);
    auto* list = m_ui->control<QListWidget>("MP4ListBox");
    for (int row = 0; row < list->count(); ++row) {
        QCOMPARE(list->item(row)->checkState(), Qt::Unchecked);
    }
    QCOMPARE(m_ui->control<QLineEdit>("textBox_mp4_dir")->text(),
             field.isEmpty() ? QStringLiteral("MP4 Files Folder") : underRoot(field));
    const QString log = m_ui->log();
    QCOMPARE(log.count("Not added: "), ignored.size());
    for (const QString& name : std::as_const(ignored)) {
        const QString hidden = name.contains("/.") ? " is a hidden file" : "";
        QVERIFY2(log.contains("\"" + underRoot(name) + "\"" + hidden), qPrintable(log));
    }
    QVERIFY(m_ui->dialogs.messages.isEmpty());
}

// `reelprep PATH...`: what a file manager passes, relative paths from the current folder.
// A FIFO and a name that is not UTF-8 (as the window's arguments decode it) are said, given
// or listed, and never opened.
void Form1HandlersTest::pathsGivenAtStartAreAddedAsDropsAre() {
    for (const char* name : {"clips/b.mp4", "clips/A.MP4", "loose/X.Mp4", "loose/readme.txt"}) {
        touch(m_ui->root.filePath(name));
    }
    const QByteArray latin1 = QFile::encodeName(m_ui->root.filePath("loose/")) + "caf\xe9.mp4";
    QCOMPARE(::mkfifo(QFile::encodeName(m_ui->root.filePath("clips/pipe.mp4")).constData(), 0600),
             0);
    QCOMPARE(::mkfifo(QFile::encodeName(m_ui->root.filePath("loose/pipe.mp4")).constData(), 0600),
             0);
    const int made = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(made >= 0);
    ::close(made);
    const auto removeLatin1 = qScopeGuard([&] { ::unlink(latin1.constData()); });
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_ui->root.path()));

    m_ui->window().addPaths({"clips", m_ui->root.filePath("loose/X.Mp4"), "loose/readme.txt",
                             "gone.mp4", "loose/pipe.mp4",
                             QString::fromLocal8Bit("loose/caf\xe9.mp4")});

    QVERIFY(QDir::setCurrent(started));
    m_ui->waitUntilListed();
    QCOMPARE(listed(),
             (QStringList{m_ui->root.filePath("clips/A.MP4"), m_ui->root.filePath("clips/b.mp4"),
                          m_ui->root.filePath("loose/X.Mp4")}));
    const QString log = m_ui->log();
    QVERIFY2(log.contains("Not added: \"" + m_ui->root.filePath("loose/readme.txt") +
                          "\" is neither a folder nor a video file (.mp4, .mov, .m4v, .mts, .m2ts, "
                          ".mxf or .mkv)."),
             qPrintable(log));
    QVERIFY2(log.contains("Not added: \"" + m_ui->root.filePath("gone.mp4") + "\" does not exist."),
             qPrintable(log));
    for (const QString& said :
         {"Skipped \"" + m_ui->root.filePath("clips/pipe.mp4") +
              "\": it is a FIFO (a named pipe), not a file.",
          "Not added: \"" + m_ui->root.filePath("loose/pipe.mp4") +
              "\" is a FIFO (a named pipe), not a file.",
          "Not added: \"" + m_ui->root.filePath("loose/caf\uFFFD.mp4") +
              "\": its name is not UTF-8, so it cannot be handed on unchanged"}) {
        QVERIFY2(log.contains(said), qPrintable(log));
    }
    QVERIFY(m_ui->dialogs.messages.isEmpty());
}

// A run lasts until its end message is dismissed; its rows stay until then.
void Form1HandlersTest::deleteRemovesSelectedRowOnlyWhenIdle() {
    for (const char* name : {"clips/a.mp4", "clips/b.mp4", "clips/c.mp4"}) {
        touch(m_ui->root.filePath(name));
    }
    m_ui->addFolder(m_ui->root.filePath("clips"));
    const QStringList all = listed();
    auto* list = m_ui->control<QListWidget>("MP4ListBox");
    m_ui->clickRow(1);
    const FakeFfmpegOnPath hangingFfmpeg("hang");
    auto* run = m_ui->control<QPushButton>("button_run");
    run->click();
    QTRY_VERIFY(m_ui->log().contains("working"));

    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(listed(), all);
    run->click(); // Stop
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->dialogs.messages.size(), 1, 10000);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(listed(), all);

    m_ui->dialogs.dismissMessage();
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(listed(), (QStringList{all.at(0), all.at(2)}));
}

QStringList Form1HandlersTest::rowsAndFolders() {
    QStringList rows;
    auto* list = m_ui->control<QListWidget>("MP4ListBox");
    for (int row = 0; row < list->count(); ++row) {
        rows << list->item(row)->text() + " from " +
                    list->item(row)->data(CheckListBox::AddedFolderRole).toString();
    }
    return rows;
}

void Form1HandlersTest::enterInFolderFieldAddsItAsAddDoes_data() {
    QTest::addColumn<QString>("typed"); // ROOT: the test's folder
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");

    const QStringList clips = {"clips/A.MP4", "clips/b.mp4"};
    QTest::newRow("a folder, as Add lists it") << "ROOT/clips" << clips << QString();
    QTest::newRow("with a trailing slash and spaces") << "  ROOT/clips/ " << clips << QString();
    QTest::newRow("relative to the current folder") << "clips" << clips << QString();
    QTest::newRow("a folder that does not exist")
        << "ROOT/gone" << QStringList() << "The folder \"ROOT/gone\" does not exist.";
    QTest::newRow("a file") << "ROOT/clips/b.mp4" << QStringList()
                            << "\"ROOT/clips/b.mp4\" is not a folder.";
    QTest::newRow("nothing typed") << "" << QStringList() << QString();
}

void Form1HandlersTest::enterInFolderFieldAddsItAsAddDoes() {
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    for (const char* name : {"clips/b.mp4", "clips/A.MP4", "clips/notes.txt"}) {
        touch(m_ui->root.filePath(name));
    }
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_ui->root.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(started); });
    auto* field = m_ui->control<QLineEdit>("textBox_mp4_dir");
    field->setText(typed.replace("ROOT", m_ui->root.path()));

    QTest::keyClick(field, Qt::Key_Return);

    m_ui->waitUntilListed();
    QStringList expectedPaths;
    for (const QString& path : std::as_const(expected)) {
        expectedPaths << m_ui->root.filePath(path);
    }
    QCOMPARE(listed(), expectedPaths);
    if (message.isEmpty()) {
        QCOMPARE(m_ui->dialogs.messages.size(), 0);
    } else {
        QCOMPARE(m_ui->dialogs.messages.size(), 1);
        QCOMPARE(m_ui->dialogs.messages.first().text, message.replace("ROOT", m_ui->root.path()));
        QCOMPARE(m_ui->dialogs.messages.first().icon, QMessageBox::Warning);
    }
}

void Form1HandlersTest::pathsGivenAtStartListAsAddDoes_data() {
    QTest::addColumn<QString>("given"); // relative to the test's folder
    QTest::newRow("a folder") << "clips";
    QTest::newRow("with a trailing slash") << "clips/";
    QTest::newRow("through dots") << "./clips/../clips";
    QTest::newRow("a card's root") << "card";
}

// `reelprep PATH` lists a folder as Add with that folder chosen does: the same rows, each
// added with the same folder (where outputs under an output folder go).
void Form1HandlersTest::pathsGivenAtStartListAsAddDoes() {
    QFETCH(QString, given);
    for (const char* name : {"clips/b.mp4", "clips/A.MP4", "card/DCIM/100GOPRO/GX010042.MP4",
                             "card/DCIM/100GOPRO/GX020042.MP4"}) {
        touch(m_ui->root.filePath(name));
    }
    m_ui->addFolder(QDir::cleanPath(m_ui->root.filePath(given)));
    const QStringList byAdd = rowsAndFolders();
    QVERIFY(!byAdd.isEmpty());
    m_ui->control<QPushButton>("button_clear")->click();
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_ui->root.path()));

    m_ui->window().addPaths({given});

    QVERIFY(QDir::setCurrent(started));
    m_ui->waitUntilListed();
    QCOMPARE(rowsAndFolders(), byAdd);
    QCOMPARE(m_ui->control<QLineEdit>("textBox_mp4_dir")->text(),
             QDir::cleanPath(m_ui->root.filePath(given)));
}

void Form1HandlersTest::rowMenuOpensFoldersAndRemovesRow_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("outputFolder"); // typed on Options; ROOT: the test's folder
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("rowsLeft");

    const QStringList all = {"clips/a.mp4", "clips/b.mp4", "clips/c.mp4"};
    QTest::newRow("the clip's folder") << "action_open_clip_folder"
                                       << "" << QStringList{"clips"} << "" << all;
    QTest::newRow("the outputs' folder, beside the clip")
        << "action_open_output_folder"
        << "" << QStringList{"clips"} << "" << all;
    QTest::newRow("the outputs' folder, under an output folder")
        << "action_open_output_folder"
        << "ROOT/out" << QStringList{"out/clips"} << "" << all;
    QTest::newRow("the outputs' folder, not made yet")
        << "action_open_output_folder"
        << "ROOT/none" << QStringList()
        << "The outputs' folder \"ROOT/none/clips\" is not there (yet): nothing can be shown."
        << all;
    QTest::newRow("removed from the list")
        << "action_remove_row"
        << "" << QStringList() << "" << QStringList{"clips/a.mp4", "clips/c.mp4"};
}

// On the second row of three.
void Form1HandlersTest::rowMenuOpensFoldersAndRemovesRow() {
    QFETCH(QString, action);
    QFETCH(QString, outputFolder);
    QFETCH(QStringList, opened);
    QFETCH(QString, message);
    QFETCH(QStringList, rowsLeft);
    for (const char* name : {"clips/a.mp4", "clips/b.mp4", "clips/c.mp4"}) {
        touch(m_ui->root.filePath(name));
    }
    QVERIFY(QDir().mkpath(m_ui->root.filePath("out/clips")));
    m_ui->control<QLineEdit>("textBox_output_dir")
        ->setText(outputFolder.replace("ROOT", m_ui->root.path()));
    m_ui->addFolder(m_ui->root.filePath("clips"));

    QMenu* menu = m_ui->rightClickRow(1);
    QVERIFY(menu != nullptr);
    QVERIFY(!menu->findChild<QAction*>("action_stop_clip")->isEnabled()); // no run
    auto* chosen = menu->findChild<QAction*>(action);
    QVERIFY(chosen != nullptr && chosen->isEnabled());
    chosen->trigger();

    QStringList openedPaths;
    for (const QString& folder : std::as_const(opened)) {
        openedPaths << m_ui->root.filePath(folder);
    }
    QCOMPARE(m_ui->dialogs.openedFolders, openedPaths);
    QCOMPARE(m_ui->dialogs.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(m_ui->dialogs.messages.first().text, message.replace("ROOT", m_ui->root.path()));
    }
    QStringList rowPaths;
    for (const QString& row : std::as_const(rowsLeft)) {
        rowPaths << m_ui->root.filePath(row);
    }
    QCOMPARE(listed(), rowPaths);
    QVERIFY(m_ui->rightClickRow(0) != nullptr);
    menu->close();
}

QTEST_MAIN(Form1HandlersTest)
#include "Form1HandlersTest.moc"
