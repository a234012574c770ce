// The window as it opens: every control's text and state, its place for the font, stacking,
// tab order, and how the controls follow the window when it is resized.
#include "OutputFormat.h"
#include "WindowFixture.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <optional>

using namespace Reelprep;

class Form1LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensWithTitleSizePagesAndLists();
    void showsEachControlWithItsTextAndState_data();
    void showsEachControlWithItsTextAndState();
    void placesEachControlForTheFont_data();
    void placesEachControlForTheFont();
    void fitsEveryTextUnclipped();
    void stacksControlsFrontToBack_data();
    void stacksControlsFrontToBack();
    void tabVisitsControlsInOrder_data();
    void tabVisitsControlsInOrder();
    void controlsFollowTheirAnchors_data();
    void controlsFollowTheirAnchors();

private:
    template <typename T = QWidget> T* control(const QString& name) const {
        return m_ui->control<T>(name);
    }
    void showWindow();

    std::optional<WindowFixture> m_ui;
};

namespace {

constexpr int Unchecked = 0;
constexpr int Checked = 1;
constexpr int NotCheckable = -1;

QString textOf(const QWidget* widget) {
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        return spin->text();
    }
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
        return group->title();
    }
    if (auto* text = qobject_cast<const QPlainTextEdit*>(widget)) {
        return text->toPlainText();
    }
    return {};
}

// The design measures are for a 5 x 13 pixel average character.
QRect scaledForFont(const QFont& font, QRect design) {
    const QFontMetricsF metrics(font);
    const double sx = metrics.averageCharWidth() / 5.0;
    const double sy = metrics.height() / 13.0;
    return {int(std::lround(design.x() * sx)), int(std::lround(design.y() * sy)),
            int(std::lround(design.width() * sx)), int(std::lround(design.height() * sy))};
}

// The control itself or, for a part such as a combo box's editor, the control it belongs to.
QString owningControlName(const QWidget* widget) {
    while (widget && (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_"))) {
        widget = widget->parentWidget();
    }
    return widget ? widget->objectName() : QString();
}

} // namespace

void Form1LayoutTest::init() {
    m_ui.emplace();
}

void Form1LayoutTest::cleanup() {
    m_ui.reset();
}

void Form1LayoutTest::showWindow() {
    m_ui->window().show();
    QVERIFY(QTest::qWaitForWindowActive(&m_ui->window()));
}

void Form1LayoutTest::opensWithTitleSizePagesAndLists() {
    QCOMPARE(m_ui->window().windowTitle(), QStringLiteral("Reelprep v0.2"));
    QCOMPARE(QRect(QPoint(), m_ui->window().size()),
             scaledForFont(m_ui->window().font(), {0, 0, 696, 477}));

    auto* tabs = control<QTabWidget>("tabControl1");
    QCOMPARE(tabs->count(), 4);
    const QStringList pages = {"tabPage1", "tabPage2", "tabPage3", "tabPage4"};
    const QStringList titles = {"Operations", "Advanced", "Options", "Run"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), pages.at(i));
        QCOMPARE(tabs->tabText(i), titles.at(i));
    }
    QCOMPARE(tabs->currentIndex(), 0);

    // Each list holds its kind's formats in the table's order, the default first and picked.
    const QList<std::pair<const char*, JobKind>> lists = {{"combo_codec_copy", JobKind::Plain},
                                                          {"combo_codec_HQ", JobKind::HQ},
                                                          {"combo_codec_LQ", JobKind::LQ}};
    for (const auto& [name, kind] : lists) {
        auto* list = control<QComboBox>(name);
        QStringList labels;
        for (const OutputFormat* format : outputFormatsOf(kind)) {
            labels << format->label;
        }
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) {
            texts << list->itemText(i);
        }
        QCOMPARE(texts, labels);
        QCOMPARE(list->currentData().toString(), defaultOutputFormat(kind).id);
    }
    QCOMPARE(control<QComboBox>("combo_codec_HQ")->currentText(), QStringLiteral("HuffYUV"));
    QCOMPARE(control<QComboBox>("combo_codec_LQ")->currentText(), QStringLiteral("MPEG1"));
    QVERIFY(control<QComboBox>("combo_codec_HQ")->isEditable());
    QVERIFY(control<QComboBox>("combo_codec_LQ")->isEditable());

    auto* list = control<QListWidget>("MP4ListBox");
    QCOMPARE(list->count(), 0);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!list->isSortingEnabled());
    auto* bar = control<QProgressBar>("progressBar1");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->value(), 0);
}

void Form1LayoutTest::showsEachControlWithItsTextAndState_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hidden");

    const auto row = [](const char* name, const QString& text, int checked = NotCheckable,
                        bool enabled = true, bool hidden = false) {
        QTest::newRow(name) << QString(name) << text << checked << enabled << hidden;
    };
    row("textBox_mp4_dir", "MP4 Files Folder");
    row("button_browse", "Add");
    row("button_clear", "Clear");
    row("select_all", "All", Unchecked);
    row("check_subfolders", "Include sub-folders", Unchecked);
    row("label_done_jobs", "Done Jobs .. of ..", NotCheckable, true, true);
    row("progressBar1", "", NotCheckable, true, true);
    row("button_run", "Run");
    row("errorTextBox", "");
    row("groupVideo", "Video");
    row("check_gen_copy", "No recompression", Checked);
    row("check_gen_HQ", "HQ version for editing", Unchecked);
    row("check_gen_LQ", "LQ version for easier editing", Unchecked);
    row("group_audio", "Audio");
    row("check_no_audio", "No Audio", Unchecked);
    row("check_uncomp_audio", "Uncompressed", Checked);
    row("check_mp3_audio", "MP2 audio for LQ version", Unchecked, false);
    row("labelCodecCopy", "Copy container :");
    row("labelCodecHQ", "HQ Video Codec :");
    row("label_codec_HQ", "Robust and well know lossless codec but need an YV12->YUY2 "
                          "conversion (slower).");
    row("label1", "LQ Video Codec :");
    row("check_adddir_hq", "Create sub-directory for HQ files", Unchecked);
    row("HQ_sub_dir", "AVI_HQ/");
    row("check_adddir_lq", "Create sub-directory for LQ files", Unchecked);
    row("LQ_sub_dir", "MPG_LQ/");
    row("check_proxy_name", "Name LQ files as their clips", Unchecked);
    row("check_overwrite", "Overwrite existing files", Unchecked);
    row("check_decode_once", "Decode once", Unchecked);
    row("label_conversions", "Conversions at once");
    row("spin_conversions", "1");
    row("check_verify_frames", "Verify every frame", Unchecked);
    row("label_stall", "Stall time");
    row("spin_stall", "120 s");
    row("check_join_parts", "Join split recordings", Checked);
    row("check_split_segments", "Split long clips across cores", Checked);
    row("label_output_dir", "Output folder");
    row("textBox_output_dir", "");
    row("button_output_dir", "Browse");
    row("textBox_lq_lut", "");
    row("button_lq_lut", "LUT...");
}

void Form1LayoutTest::showsEachControlWithItsTextAndState() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, checked);
    QFETCH(bool, enabled);
    QFETCH(bool, hidden);

    const QWidget* widget = control(name);
    QVERIFY(widget);
    QCOMPARE(textOf(widget), text);
    QCOMPARE(widget->isEnabled(), enabled);
    QCOMPARE(widget->isHidden(), hidden);
    if (checked != NotCheckable) {
        QCOMPARE(qobject_cast<const QAbstractButton*>(widget)->isChecked(), checked == Checked);
    }
}

void Form1LayoutTest::placesEachControlForTheFont_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("design");

    const auto row = [](const char* name, int x, int y, int width, int height) {
        QTest::newRow(name) << QString(name) << QRect(x, y, width, height);
    };
    row("textBox_mp4_dir", 8, 8, 496, 20);
    row("button_browse", 508, 8, 88, 21);
    row("button_clear", 600, 8, 88, 21);
    row("select_all", 8, 32, 40, 24);
    row("check_subfolders", 336, 32, 120, 24);
    row("MP4ListBox", 8, 56, 448, 319);
    row("tabControl1", 464, 40, 224, 256);
    row("label_done_jobs", 464, 304, 144, 16);
    row("progressBar1", 464, 320, 216, 24);
    row("button_run", 464, 352, 216, 24);
    row("errorTextBox", 8, 384, 680, 88);
    row("groupVideo", 8, 8, 200, 104);
    row("check_gen_copy", 8, 24, 192, 24);
    row("check_gen_HQ", 8, 48, 192, 24);
    row("check_gen_LQ", 8, 72, 184, 24);
    row("group_audio", 8, 128, 200, 96);
    row("check_no_audio", 8, 16, 96, 24);
    row("check_uncomp_audio", 8, 40, 192, 24);
    row("check_mp3_audio", 8, 64, 192, 24);
    row("labelCodecCopy", 8, 9, 96, 21);
    row("combo_codec_copy", 104, 8, 104, 21);
    row("labelCodecHQ", 8, 33, 96, 21);
    row("combo_codec_HQ", 104, 32, 104, 21);
    row("panel_codec_HQ", 8, 56, 200, 72);
    row("label_codec_HQ", 8, 4, 184, 64);
    row("label1", 8, 139, 152, 21);
    row("combo_codec_LQ", 104, 136, 104, 21);
    row("check_adddir_hq", 8, 8, 200, 24);
    row("HQ_sub_dir", 8, 32, 200, 20);
    row("check_adddir_lq", 8, 72, 192, 24);
    row("LQ_sub_dir", 8, 96, 200, 20);
    row("panel_codec_LQ", 8, 160, 200, 48);
    row("label_codec_LQ", 8, 4, 184, 42);
    row("textBox_lq_lut", 8, 208, 124, 20);
    row("button_lq_lut", 136, 208, 72, 20);
    row("check_proxy_name", 8, 116, 200, 20);
    row("check_overwrite", 8, 138, 200, 22);
    row("label_output_dir", 8, 168, 112, 16);
    row("button_output_dir", 128, 164, 80, 21);
    row("textBox_output_dir", 8, 186, 200, 20);
    row("label_conversions", 8, 10, 136, 20);
    row("spin_conversions", 152, 8, 56, 22);
    row("check_decode_once", 8, 36, 200, 20);
    row("check_verify_frames", 8, 60, 200, 20);
    row("label_stall", 8, 88, 136, 20);
    row("spin_stall", 152, 86, 56, 22);
    row("check_join_parts", 8, 114, 200, 20);
    row("check_split_segments", 8, 138, 200, 20);
}

void Form1LayoutTest::placesEachControlForTheFont() {
    QFETCH(QString, name);
    QFETCH(QRect, design);
    showWindow();

    QCOMPARE(control(name)->geometry(), scaledForFont(m_ui->window().font(), design));
}

// The design sizes are for a smaller font than most desktops use: nothing may be cut off.
void Form1LayoutTest::fitsEveryTextUnclipped() {
    showWindow();
    QList<QAbstractButton*> buttons;
    for (auto* button : m_ui->window().findChildren<QCheckBox*>()) {
        buttons << button;
    }
    for (auto* button : m_ui->window().findChildren<QPushButton*>()) {
        buttons << button;
    }
    for (const QAbstractButton* button : std::as_const(buttons)) {
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->objectName()));
    }
    const auto labels = m_ui->window().findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        QVERIFY2(label->sizeHint().width() <= label->width() || label->wordWrap(),
                 qPrintable(label->objectName()));
        QVERIFY2(label->heightForWidth(label->width()) <= label->height() || !label->wordWrap(),
                 qPrintable(label->objectName()));
    }
    // Nor may a control stand past the bottom of its tab page, as laid out when shown.
    auto* tabs = control<QTabWidget>("tabControl1");
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        const QWidget* shown = tabs->currentWidget();
        for (const QWidget* child : shown->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY2(child->geometry().bottom() < shown->height(),
                     qPrintable(child->objectName() + QStringLiteral(" ends at %1 of %2")
                                                          .arg(child->geometry().bottom())
                                                          .arg(shown->height())));
        }
    }
}

void Form1LayoutTest::stacksControlsFrontToBack_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("frontToBack");

    QTest::newRow("window") << QString()
                            << QStringList{"errorTextBox",     "button_clear",  "label_done_jobs",
                                           "progressBar1",     "button_run",    "select_all",
                                           "check_subfolders", "button_browse", "textBox_mp4_dir",
                                           "tabControl1",      "MP4ListBox"};
    QTest::newRow("tabPage1") << "tabPage1" << QStringList{"group_audio", "groupVideo"};
    QTest::newRow("groupVideo") << "groupVideo"
                                << QStringList{"check_gen_LQ", "check_gen_HQ", "check_gen_copy"};
    QTest::newRow("group_audio") << "group_audio"
                                 << QStringList{"check_mp3_audio", "check_uncomp_audio",
                                                "check_no_audio"};
    QTest::newRow("tabPage2") << "tabPage2"
                              << QStringList{"button_lq_lut",   "textBox_lq_lut", "panel_codec_LQ",
                                             "combo_codec_LQ",  "label1",         "panel_codec_HQ",
                                             "labelCodecHQ",    "combo_codec_HQ", "labelCodecCopy",
                                             "combo_codec_copy"};
    QTest::newRow("tabPage3") << "tabPage3"
                              << QStringList{
                                     "button_output_dir", "textBox_output_dir", "label_output_dir",
                                     "check_overwrite",   "check_proxy_name",   "LQ_sub_dir",
                                     "check_adddir_lq",   "HQ_sub_dir",         "check_adddir_hq"};
    QTest::newRow("tabPage4") << "tabPage4"
                              << QStringList{"check_split_segments", "check_join_parts",
                                             "spin_stall",           "label_stall",
                                             "check_verify_frames",  "check_decode_once",
                                             "spin_conversions",     "label_conversions"};
}

void Form1LayoutTest::stacksControlsFrontToBack() {
    QFETCH(QString, parent);
    QFETCH(QStringList, frontToBack);

    const QWidget* container = parent.isEmpty() ? &m_ui->window() : control(parent);
    QStringList actual;
    // children() runs from the back to the front.
    for (const QObject* child : container->children()) {
        if (child->isWidgetType() && frontToBack.contains(child->objectName())) {
            actual.prepend(child->objectName());
        }
    }
    QCOMPARE(actual, frontToBack);
}

void Form1LayoutTest::tabVisitsControlsInOrder_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");

    const QStringList before = {"MP4ListBox", "tabControl1"};
    const QStringList after = {"textBox_mp4_dir", "button_browse", "check_subfolders",
                               "select_all",      "button_run",    "button_clear",
                               "errorTextBox",    "MP4ListBox"};
    // Disabled controls ("MP2 audio for LQ version") and labels take no focus.
    QTest::newRow("Operations") << 0
                                << before +
                                       QStringList{"check_gen_copy", "check_gen_HQ", "check_gen_LQ",
                                                   "check_no_audio", "check_uncomp_audio"} +
                                       after;
    QTest::newRow("Advanced") << 1
                              << before +
                                     QStringList{"combo_codec_LQ", "textBox_lq_lut",
                                                 "button_lq_lut", "combo_codec_HQ",
                                                 "combo_codec_copy"} +
                                     after;
    QTest::newRow("Options") << 2
                             << before + QStringList{"check_adddir_hq",    "check_adddir_lq",
                                                     "HQ_sub_dir",         "LQ_sub_dir",
                                                     "check_proxy_name",   "check_overwrite",
                                                     "textBox_output_dir", "button_output_dir"} +
                                    after;
    QTest::newRow("Run") << 3
                         << before + QStringList{"spin_conversions",    "check_decode_once",
                                                 "check_verify_frames", "spin_stall",
                                                 "check_join_parts",    "check_split_segments"} +
                                after;
}

void Form1LayoutTest::tabVisitsControlsInOrder() {
    QFETCH(int, page);
    QFETCH(QStringList, order);
    control<QTabWidget>("tabControl1")->setCurrentIndex(page);
    showWindow();
    control("MP4ListBox")->setFocus();

    QStringList visited = {owningControlName(QApplication::focusWidget())};
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << owningControlName(QApplication::focusWidget());
    }
    QCOMPARE(visited, order);
}

void Form1LayoutTest::controlsFollowTheirAnchors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("change"); // moved by x, y and grown by width, height

    constexpr int Wider = 100;
    constexpr int Taller = 60;
    QTest::addColumn<QSize>("growth");
    const auto row = [](const char* name, QRect change) {
        QTest::newRow(name) << QString(name) << change << QSize(Wider, Taller);
    };
    row("textBox_mp4_dir", {0, 0, Wider, 0});
    row("button_browse", {Wider, 0, 0, 0});
    row("button_clear", {Wider, 0, 0, 0});
    row("select_all", {0, 0, 0, 0});
    row("check_subfolders", {Wider, 0, 0, 0});
    row("MP4ListBox", {0, 0, Wider, Taller});
    row("tabControl1", {Wider, 0, 0, 0});
    row("label_done_jobs", {Wider, Taller / 2, 0, 0});
    row("progressBar1", {Wider, Taller / 2, 0, 0});
    row("button_run", {Wider, Taller, 0, 0});
    row("errorTextBox", {0, Taller, Wider, 0});
    row("groupVideo", {0, 0, 0, 0});
}

void Form1LayoutTest::controlsFollowTheirAnchors() {
    QFETCH(QString, name);
    QFETCH(QRect, change);
    QFETCH(QSize, growth);
    showWindow();
    const QSize base = m_ui->window().size();
    const QRect before = control(name)->geometry();

    m_ui->window().resize(base + growth);
    QTRY_COMPARE(m_ui->window().size(), base + growth);
    const QRect grown = control(name)->geometry();
    QCOMPARE(grown.topLeft() - before.topLeft(), change.topLeft());
    QCOMPARE(grown.size() - before.size(), change.size());

    // Back to the first size: back to the first place, without drift.
    m_ui->window().resize(base);
    QTRY_COMPARE(m_ui->window().size(), base);
    QCOMPARE(control(name)->geometry(), before);
}

QTEST_MAIN(Form1LayoutTest)
#include "Form1LayoutTest.moc"
