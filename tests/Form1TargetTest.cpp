// "Prepare for" on the Operations page: picking an editor sets the choices its target names in
// the controls that hold them, the user can change each after, everything is remembered, and a
// run writes what the editor reads, with a note on what it cannot.
#include "TestMedia.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Reelprep;

class Form1TargetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pickingATargetSetsItsChoices_data();
    void pickingATargetSetsItsChoices();
    void choicesChangedAfterAPickAreRemembered();
    void runWritesWhatResolveReads();

private:
    QTemporaryDir m_configHome;
};

namespace {

// A window on a store of the test's choosing, as the program makes one.
struct Session {
    explicit Session(const QString& storePath)
        : settings(std::make_unique<QSettings>(storePath, QSettings::IniFormat)),
          window(dialogs, settings) {}
    template <typename T> T* control(const char* name) {
        return window.findChild<T*>(QLatin1String(name));
    }
    ScriptedDialogs dialogs;
    WindowSettings settings;
    Form1 window;
};

// Picks the target as the keyboard does, one item at a time: each item passed over is picked
// too, as a user's arrow keys would.
void pick(QComboBox* list, const QString& id) {
    const int wanted = list->findData(id);
    QVERIFY(wanted >= 0);
    while (list->currentIndex() != wanted) {
        QTest::keyClick(list, list->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
}

template <typename Control> Control* find(QWidget& window, const char* name) {
    return window.findChild<Control*>(QLatin1String(name));
}

// The choices a target sets, as one line.
QString choices(QWidget& window) {
    const auto on = [&](const char* name) {
        return find<QCheckBox>(window, name)->isChecked() ? QStringLiteral("on")
                                                          : QStringLiteral("off");
    };
    const auto format = [&](const char* name) {
        return find<QComboBox>(window, name)->currentData().toString();
    };
    return QStringLiteral(
               "copy %1 %2, HQ %3 %4, LQ %5 %6, sub-folder %7 %8, as clip %9, 48 kHz %10")
        .arg(on("check_gen_copy"), format("combo_codec_copy"), on("check_gen_HQ"),
             format("combo_codec_HQ"), on("check_gen_LQ"), format("combo_codec_LQ"),
             on("check_adddir_lq"), find<QLineEdit>(window, "LQ_sub_dir")->text(),
             on("check_proxy_name"), on("check_audio_48k"));
}

} // namespace

// Before any QSettings: Qt reads the XDG folders once per process.
void Form1TargetTest::initTestCase() {
    QVERIFY(m_configHome.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome.path()));
}

void Form1TargetTest::pickingATargetSetsItsChoices_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("choices");

    QTest::newRow("as chosen below") << "chosen"
                                     << "";
    QTest::newRow("DaVinci Resolve")
        << "resolve"
        << "copy off mov, HQ on dnxhr, LQ on dnxhr-lb, sub-folder on Proxy/, as clip on, 48 kHz on";
    QTest::newRow("Kdenlive")
        << "kdenlive"
        << "copy on mov, HQ on dnxhr, LQ off prores-proxy, sub-folder on Proxy/, as clip on, 48 "
           "kHz on";
    QTest::newRow("Premiere or Final Cut")
        << "prores"
        << "copy off mov, HQ on prores, LQ on prores-proxy, sub-folder on Proxy/, as clip on, 48 "
           "kHz on";
    // The keyboard passed over the editors, whose proxy folder's name stays in its field.
    QTest::newRow("an archive") << "archive"
                                << "copy on mov, HQ on ffv1, LQ off mpeg1, sub-folder off Proxy/, "
                                   "as clip off, 48 kHz off";
}

void Form1TargetTest::pickingATargetSetsItsChoices() {
    QFETCH(QString, target);
    QFETCH(QString, choices);
    WindowFixture ui;
    QVERIFY(ui.show());
    auto* list = ui.control<QComboBox>("combo_target");
    QCOMPARE(list->currentData().toString(), QString("chosen"));
    const QString before = ::choices(ui.window());
    QCOMPARE(before, QString("copy on avi, HQ off huffyuv, LQ off mpeg1, sub-folder off MPG_LQ/, "
                             "as clip off, 48 kHz off"));

    if (target == "chosen") {
        // Back from the item below it, which keeps what that one set.
        pick(list, "resolve");
        const QString picked = ::choices(ui.window());
        pick(list, "chosen");
        QCOMPARE(::choices(ui.window()), picked);
        return;
    }
    pick(list, target);

    QCOMPARE(::choices(ui.window()), choices);
    // The audio indicators follow the boxes the target ticked, as after a click.
    QCOMPARE(ui.control<QCheckBox>("check_mp3_audio")->isEnabled(),
             ui.control<QCheckBox>("check_gen_LQ")->isChecked());
}

void Form1TargetTest::choicesChangedAfterAPickAreRemembered() {
    QTemporaryDir folder;
    const QString store = folder.filePath("reelprep.conf");
    QString changed;
    {
        Session first(store);
        pick(first.control<QComboBox>("combo_target"), "resolve");
        first.control<QComboBox>("combo_codec_HQ")
            ->setCurrentIndex(first.control<QComboBox>("combo_codec_HQ")->findData("prores"));
        first.control<QCheckBox>("check_audio_48k")->setChecked(false);
        changed = choices(first.window);
        QVERIFY(first.window.close());
    }
    QVERIFY2(TestMedia::contents(store).contains("preparedFor=resolve"),
             TestMedia::contents(store));

    Session second(store);

    // Restoring the list is no pick: the choices are the ones the user left.
    QCOMPARE(second.control<QComboBox>("combo_target")->currentData().toString(),
             QString("resolve"));
    QCOMPARE(choices(second.window), changed);
    QVERIFY(changed.contains("HQ on prores") && changed.endsWith("48 kHz off"));
}

void Form1TargetTest::runWritesWhatResolveReads() {
    WindowFixture ui;
    QVERIFY(ui.show());
    QVERIFY(TestMedia::copyClip(ui.root.filePath("clip.mp4")));
    ui.addFolder(ui.root.path());
    pick(ui.control<QComboBox>("combo_target"), "resolve");
    ui.control<QCheckBox>("check_gen_copy")->setChecked(true);
    ui.clickRow(0);

    ui.runToEndMessage();

    for (const QString& output :
         {QString("clip_copy.mov"), QString("clip_hq.mov"), QString("Proxy/clip.mov")}) {
        QVERIFY2(QFileInfo::exists(ui.root.filePath(output)), qPrintable(output));
    }
    QCOMPARE(
        TestMedia::videoStream(ui.root.filePath("Proxy/clip.mov")).value("codec_name").toString(),
        QString("dnxhd"));
    QCOMPARE(
        TestMedia::audioStream(ui.root.filePath("clip_hq.mov")).value("sample_rate").toString(),
        QString("48000"));
    QVERIFY2(ui.log().contains("DaVinci Resolve's free version on Linux does not read H.264 "
                               "video."),
             qPrintable(ui.log()));
}

QTEST_MAIN(Form1TargetTest)
#include "Form1TargetTest.moc"
