// The window remembers its options, sub-folder names, last folder and geometry between
// sessions, and a missing, unreadable or garbled store gives the defaults; the sub-folder name
// fields are used for new runs, and a name that cannot be used is marked and stops Run.
#include "ScriptedDialogs.h"
#include "TestMedia.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace Reelprep;

class Form1SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void remembersChoicesBetweenSessions();
    void userStoreLivesInTheXdgConfigFolder();
    void startsWithDefaultsFromABadStore_data();
    void startsWithDefaultsFromABadStore();
    void readsFormatsByIdOrEarlierPosition_data();
    void readsFormatsByIdOrEarlierPosition();
    void dialogStartsInVideosThenInTheLastFolder();
    void runsIntoTheTypedSubFolders();
    void marksUnusableSubFolderNamesAndRefusesToRun();

private:
    QTemporaryDir m_configHome;
};

namespace {

const QStringList RememberedBoxes = {
    "check_subfolders",    "check_gen_copy",    "check_gen_HQ",        "check_gen_LQ",
    "check_no_audio",      "check_adddir_hq",   "check_adddir_lq",     "check_proxy_name",
    "check_overwrite",     "check_decode_once", "check_verify_frames", "check_join_parts",
    "check_split_segments"};

// A window on a store of the test's choosing, as the program makes one.
struct Session {
    explicit Session(std::unique_ptr<QSettings> store)
        : settings(std::move(store)), window(dialogs, settings) {}
    template <typename T> T* control(const char* name) {
        return window.findChild<T*>(QLatin1String(name));
    }
    ScriptedDialogs dialogs;
    WindowSettings settings;
    Form1 window;
};

std::unique_ptr<QSettings> fileStore(const QString& path) {
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// Everything remembered, as text, to compare two windows at once.
QStringList state(Session& session) {
    QStringList state;
    for (const QString& name : RememberedBoxes) {
        state << name + "=" +
                     (session.window.findChild<QCheckBox*>(name)->isChecked() ? "on" : "off");
    }
    state << "copy=" + session.control<QComboBox>("combo_codec_copy")->currentText()
          << "codec=" +
                 QString::number(session.control<QComboBox>("combo_codec_HQ")->currentIndex())
          << "lqCodec=" +
                 QString::number(session.control<QComboBox>("combo_codec_LQ")->currentIndex())
          << "hq=" + session.control<QLineEdit>("HQ_sub_dir")->text()
          << "lq=" + session.control<QLineEdit>("LQ_sub_dir")->text()
          << "out=" + session.control<QLineEdit>("textBox_output_dir")->text()
          << "lut=" + session.control<QLineEdit>("textBox_lq_lut")->text()
          << "conversions=" + session.control<QSpinBox>("spin_conversions")->text()
          << "stall=" + session.control<QSpinBox>("spin_stall")->text()
          << QStringLiteral("size=%1x%2")
                 .arg(session.window.size().width())
                 .arg(session.window.size().height());
    return state;
}

} // namespace

// Before any QSettings: Qt reads the XDG folders once per process.
void Form1SettingsTest::initTestCase() {
    QVERIFY(m_configHome.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome.path()));
}

void Form1SettingsTest::remembersChoicesBetweenSessions() {
    QTemporaryDir folder;
    const QString storePath = folder.filePath("settings/reelprep.conf");
    QStringList before;
    {
        Session first(fileStore(storePath));
        for (const char* name : {"check_subfolders", "check_gen_HQ", "check_gen_LQ",
                                 "check_no_audio", "check_adddir_lq", "check_proxy_name",
                                 "check_overwrite", "check_decode_once", "check_verify_frames"}) {
            first.control<QCheckBox>(name)->setChecked(true);
        }
        first.control<QCheckBox>("check_gen_copy")->setChecked(false);
        first.control<QCheckBox>("check_join_parts")->setChecked(false);
        first.control<QComboBox>("combo_codec_copy")->setCurrentIndex(1);
        first.control<QComboBox>("combo_codec_HQ")->setCurrentIndex(3);
        first.control<QComboBox>("combo_codec_LQ")->setCurrentIndex(2);
        first.control<QLineEdit>("LQ_sub_dir")->setText("Proxies/");
        first.control<QLineEdit>("textBox_output_dir")->setText(folder.filePath("edits"));
        first.control<QLineEdit>("textBox_lq_lut")->setText(folder.filePath("looks/s-log3.cube"));
        first.control<QSpinBox>("spin_conversions")->setValue(3);
        first.control<QSpinBox>("spin_stall")->setValue(0);
        first.window.resize(first.window.size() + QSize(57, 31));
        first.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first.window));
        first.dialogs.folders << folder.path();
        first.control<QPushButton>("button_browse")->click();
        QTRY_COMPARE(first.control<QListWidget>("MP4ListBox")->count(), 0);
        before = state(first);
        QVERIFY(first.window.close());
    }

    // Formats are stored by their ids, which outlive a change in the lists' order.
    const QByteArray stored = TestMedia::contents(storePath);
    QVERIFY2(stored.contains("copy=mov\n") && stored.contains("hq=prores\n") &&
                 stored.contains("lq=prores-proxy\n"),
             stored);
    Session second(fileStore(storePath));
    QCOMPARE(state(second), before);
    QCOMPARE(second.control<QListWidget>("MP4ListBox")->count(), 0);
    // The window follows what was restored, as if the user had ticked it.
    QVERIFY(!second.control<QCheckBox>("check_uncomp_audio")->isEnabled());
    second.control<QPushButton>("button_browse")->click();
    QCOMPARE(second.dialogs.startDirs, QStringList{folder.path()});
}

void Form1SettingsTest::userStoreLivesInTheXdgConfigFolder() {
    const std::unique_ptr<QSettings> store = WindowSettings::userStore();
    QCOMPARE(store->fileName(), m_configHome.filePath("reelprep/reelprep.conf"));
}

void Form1SettingsTest::startsWithDefaultsFromABadStore_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("folderInTheWay"); // a folder where the file should be: unreadable

    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("unreadable") << QByteArray() << true;
    QByteArray noise;
    for (int i = 0; i < 4096; ++i) {
        noise.append(char((i * 7919 + 13) % 256));
    }
    QTest::newRow("binary noise") << noise << false;
    QTest::newRow("broken sections")
        << QByteArray("[outputs\nhq=true\n[[[\n=\n\"unterminated") << false;
    QTest::newRow("values of the wrong kind")
        << QByteArray("[outputs]\nplain=no\nhq=yes\nlq=1\nnoAudio=\"true, false\"\n"
                      "overwrite=@ByteArray(true)\n[codecs]\nhq=7\n[files]\n"
                      "includeSubFolders=2\n[subFolders]\nhq=on\nhqName=a, b\n"
                      "[window]\ngeometry=garbage\nlastFolder=@Variant(\\0\\0\\0\\x7f)\n"
                      "[run]\nconversionsAtOnce=many\n")
        << false;
    QTest::newRow("no codec") << QByteArray("[codecs]\nhq=-1\n") << false;
    QTest::newRow("formats of the other kind")
        << QByteArray("[codecs]\nhq=mpeg1\nlq=ffv1\n") << false;
    QTest::newRow("no conversion at once") << QByteArray("[run]\nconversionsAtOnce=0\n") << false;
}

void Form1SettingsTest::startsWithDefaultsFromABadStore() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, folderInTheWay);
    QTemporaryDir folder;
    const QString storePath = folder.filePath("reelprep.conf");
    if (folderInTheWay) {
        QVERIFY(QDir().mkpath(storePath));
    } else if (!contents.isEmpty()) {
        QVERIFY(TestMedia::writeFile(storePath, contents));
    }
    QTemporaryDir emptyFolder;
    Session defaults(fileStore(emptyFolder.filePath("reelprep.conf")));

    Session session(fileStore(storePath));

    QCOMPARE(state(session), state(defaults));
    session.control<QPushButton>("button_browse")->click();
    QVERIFY(QFileInfo(session.dialogs.startDirs.value(0)).isDir());
}

void Form1SettingsTest::readsFormatsByIdOrEarlierPosition_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("hq");
    QTest::addColumn<QString>("lq");

    // The earlier version stored the HQ list's position and no LQ choice.
    QTest::newRow("earlier version, FFVHuff") << QByteArray("[codecs]\nhq=1\n") << "FFVHuff"
                                              << "MPEG1";
    QTest::newRow("earlier version, HuffYUV") << QByteArray("[codecs]\nhq=0\n") << "HuffYUV"
                                              << "MPEG1";
    QTest::newRow("ids") << QByteArray("[codecs]\nhq=ffv1\nlq=dnxhr-lb\n") << "FFV1"
                         << "DNxHR LB";
}

void Form1SettingsTest::readsFormatsByIdOrEarlierPosition() {
    QFETCH(QByteArray, contents);
    QTemporaryDir folder;
    const QString storePath = folder.filePath("reelprep.conf");
    QVERIFY(TestMedia::writeFile(storePath, contents));

    Session session(fileStore(storePath));

    QTEST(session.control<QComboBox>("combo_codec_HQ")->currentText(), "hq");
    QTEST(session.control<QComboBox>("combo_codec_LQ")->currentText(), "lq");
}

void Form1SettingsTest::dialogStartsInVideosThenInTheLastFolder() {
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    WindowFixture ui;
    ui.addFolder(QString()); // cancelled: nothing to remember
    QCOMPARE(ui.dialogs.startDirs.last(), QFileInfo(videos).isDir() ? videos : QDir::homePath());
    ui.addFolder(ui.root.path());
    ui.addFolder(QString());
    QCOMPARE(ui.dialogs.startDirs.last(), ui.root.path());
    QVERIFY(QDir(ui.root.path()).removeRecursively()); // gone: back to the first choice
    ui.addFolder(QString());
    QCOMPARE(ui.dialogs.startDirs.last(), QFileInfo(videos).isDir() ? videos : QDir::homePath());
}

void Form1SettingsTest::runsIntoTheTypedSubFolders() {
    WindowFixture ui;
    QVERIFY(TestMedia::copyClip(ui.root.filePath("a.mp4")));
    ui.control<QCheckBox>("check_gen_copy")->setChecked(false);
    ui.control<QCheckBox>("check_gen_LQ")->setChecked(true);
    ui.control<QCheckBox>("check_adddir_lq")->setChecked(true);
    auto* name = ui.control<QLineEdit>("LQ_sub_dir");
    name->clear();
    QTest::keyClicks(name, "Proxies");
    QVERIFY(ui.show());
    ui.addFolder(ui.root.path());
    ui.clickRow(0);

    ui.control<QPushButton>("button_run")->click();

    QTRY_COMPARE_WITH_TIMEOUT(ui.dialogs.messages.size(), 1, 120000);
    QVERIFY2(ui.dialogs.messages.first().icon == QMessageBox::Information, qPrintable(ui.log()));
    QVERIFY(QFileInfo(ui.root.filePath("Proxies/a_lq.mpg")).isFile());
    QVERIFY(!QFileInfo::exists(ui.root.filePath("MPG_LQ")));
}

void Form1SettingsTest::marksUnusableSubFolderNamesAndRefusesToRun() {
    WindowFixture ui;
    QVERIFY(TestMedia::writeFile(ui.root.filePath("a.mp4"), "not a video"));
    ui.control<QCheckBox>("check_gen_HQ")->setChecked(true);
    ui.control<QCheckBox>("check_adddir_hq")->setChecked(true);
    auto* name = ui.control<QLineEdit>("HQ_sub_dir");
    const QPalette usable = name->palette();
    name->setText("../elsewhere");
    QVERIFY(name->palette().color(QPalette::Base) != usable.color(QPalette::Base));
    QVERIFY2(name->toolTip().contains("single folder name"), qPrintable(name->toolTip()));
    QVERIFY(ui.show());
    ui.addFolder(ui.root.path());
    ui.clickRow(0);

    ui.control<QPushButton>("button_run")->click();

    QCOMPARE(ui.dialogs.messages.size(), 1);
    QCOMPARE(ui.dialogs.messages.first().icon, QMessageBox::Warning);
    QVERIFY(ui.dialogs.messages.first().text.contains("The HQ sub-folder name"));
    QCOMPARE(ui.control<QPushButton>("button_run")->text(), QString("Run"));
    QCOMPARE(ui.control<QTabWidget>("tabControl1")->currentWidget()->objectName(),
             QString("tabPage3"));
    QCOMPARE(QDir(ui.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"a.mp4"});

    name->setText("AVI_HQ/"); // usable again: unmarked
    QCOMPARE(name->palette().color(QPalette::Base), usable.color(QPalette::Base));
    QVERIFY(name->toolTip().isEmpty());
}

QTEST_MAIN(Form1SettingsTest)
#include "Form1SettingsTest.moc"
