#include "Form1Controls.h"

#include "CheckListBox.h"
#include "CompactTabStyle.h"
#include "ControlAnchors.h"
#include "DesignScale.h"
#include "LogView.h"
#include "OutputFormat.h"
#include "OutputNames.h"
#include "engine/RunSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <utility>

namespace Reelprep {

namespace {

// Far beyond the cores of today's desktops; ffmpeg itself uses several threads per conversion.
constexpr int MaxConversionsAtOnce = 64;
// An hour: no encoder takes that long for one frame.
constexpr int MaxStallSeconds = 3600;
const int DefaultStallSeconds =
    int(std::chrono::duration_cast<std::chrono::seconds>(RunSettings{}.stallTimeout).count());

// Creates a control, names it and places it at its design position, scaled for the font.
template <typename Control, typename... Arguments>
Control* make(const DesignScale& scale, const char* name, QRect design, Arguments&&... arguments) {
    auto* control = new Control(std::forward<Arguments>(arguments)...);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(scale.rect(design.x(), design.y(), design.width(), design.height()));
    return control;
}

QWidget* makePage(QTabWidget* tabs, const char* name, const QString& title) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    tabs->addTab(page, title);
    return page;
}

// The formats of one kind, each item carrying its format's id.
QComboBox* makeCodecList(const DesignScale& scale, const char* name, QRect design, JobKind kind,
                         QWidget* parent) {
    auto* combo = make<QComboBox>(scale, name, design, parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const OutputFormat* format : outputFormatsOf(kind)) {
        combo->addItem(format->label, format->id);
    }
    return combo;
}

// A frameless panel that scrolls its label up and down; the label wraps to the panel's width.
QScrollArea* makeDescriptionPanel(const DesignScale& scale, const char* name, QRect design,
                                  QWidget* parent) {
    auto* panel = make<QScrollArea>(scale, name, design, parent);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setFocusPolicy(Qt::NoFocus);
    panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel->setWidget(new QWidget);
    return panel;
}

QLabel* makeDescription(const DesignScale& scale, const char* name, QRect design,
                        QScrollArea* panel) {
    auto* label = make<QLabel>(scale, name, design, panel->widget());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Controls listed front to back; the first ends up on top.
void stackFrontToBack(const QList<QWidget*>& controls) {
    std::for_each(controls.rbegin(), controls.rend(), [](QWidget* control) { control->raise(); });
}

} // namespace

void Form1Controls::createControls(QWidget* window, const DesignScale& scale) {
    createWindowControls(window, scale);
    createOperationsPage(scale);
    createAdvancedPage(scale);
    createOptionsPage(scale);
    createRunPage(scale);
}

void Form1Controls::createWindowControls(QWidget* window, const DesignScale& scale) {
    textBox_mp4_dir = make<QLineEdit>(scale, "textBox_mp4_dir", {8, 8, 496, 20},
                                      QStringLiteral("MP4 Files Folder"), window);
    button_browse =
        make<QPushButton>(scale, "button_browse", {508, 8, 88, 21}, QStringLiteral("Add"), window);
    check_subfolders = make<QCheckBox>(scale, "check_subfolders", {336, 32, 120, 24},
                                       QStringLiteral("Include sub-folders"), window);
    button_clear =
        make<QPushButton>(scale, "button_clear", {600, 8, 88, 21}, QStringLiteral("Clear"), window);
    select_all =
        make<QCheckBox>(scale, "select_all", {8, 32, 40, 24}, QStringLiteral("All"), window);
    MP4ListBox = make<CheckListBox>(scale, "MP4ListBox", {8, 56, 448, 319}, window);
    tabControl1 = make<QTabWidget>(scale, "tabControl1", {464, 40, 224, 256}, window);
    // Four pages in the designed width: every tab in view, none behind scroll buttons.
    auto* tabBar = tabControl1->findChild<QTabBar*>();
    auto* compact = new CompactTabStyle;
    compact->setParent(tabBar);
    tabBar->setStyle(compact);
    tabControl1->setUsesScrollButtons(false);
    label_done_jobs = make<QLabel>(scale, "label_done_jobs", {464, 304, 144, 16},
                                   QStringLiteral("Done Jobs .. of .."), window);
    label_done_jobs->hide();
    progressBar1 = make<QProgressBar>(scale, "progressBar1", {464, 320, 216, 24}, window);
    progressBar1->setRange(0, 100);
    progressBar1->setValue(0);
    progressBar1->setTextVisible(false);
    progressBar1->hide();
    button_run =
        make<QPushButton>(scale, "button_run", {464, 352, 216, 24}, QStringLiteral("Run"), window);
    errorTextBox = make<LogView>(scale, "errorTextBox", {8, 384, 680, 88}, window);
}

void Form1Controls::createOperationsPage(const DesignScale& scale) {
    tabPage1 = makePage(tabControl1, "tabPage1", QStringLiteral("Operations"));
    groupVideo =
        make<QGroupBox>(scale, "groupVideo", {8, 8, 200, 104}, QStringLiteral("Video"), tabPage1);
    check_gen_copy = make<QCheckBox>(scale, "check_gen_copy", {8, 24, 192, 24},
                                     QStringLiteral("No recompression"), groupVideo);
    check_gen_copy->setChecked(true);
    check_gen_HQ = make<QCheckBox>(scale, "check_gen_HQ", {8, 48, 192, 24},
                                   QStringLiteral("HQ version for editing"), groupVideo);
    check_gen_LQ = make<QCheckBox>(scale, "check_gen_LQ", {8, 72, 184, 24},
                                   QStringLiteral("LQ version for easier editing"), groupVideo);
    group_audio =
        make<QGroupBox>(scale, "group_audio", {8, 128, 200, 96}, QStringLiteral("Audio"), tabPage1);
    check_no_audio = make<QCheckBox>(scale, "check_no_audio", {8, 16, 96, 24},
                                     QStringLiteral("No Audio"), group_audio);
    check_uncomp_audio = make<QCheckBox>(scale, "check_uncomp_audio", {8, 40, 192, 24},
                                         QStringLiteral("Uncompressed"), group_audio);
    check_uncomp_audio->setChecked(true);
    check_mp3_audio = make<QCheckBox>(scale, "check_mp3_audio", {8, 64, 192, 24},
                                      QStringLiteral("MP2 audio for LQ version"), group_audio);
    check_mp3_audio->setEnabled(false);
}

void Form1Controls::createAdvancedPage(const DesignScale& scale) {
    tabPage2 = makePage(tabControl1, "tabPage2", QStringLiteral("Advanced"));
    labelCodecCopy = make<QLabel>(scale, "labelCodecCopy", {8, 9, 96, 21},
                                  QStringLiteral("Copy container :"), tabPage2);
    combo_codec_copy =
        makeCodecList(scale, "combo_codec_copy", {104, 8, 104, 21}, JobKind::Plain, tabPage2);
    combo_codec_copy->setEditable(false);
    for (int item = 0; item < combo_codec_copy->count(); ++item) {
        combo_codec_copy->setItemData(
            item, findOutputFormat(combo_codec_copy->itemData(item).toString())->description,
            Qt::ToolTipRole);
    }
    labelCodecHQ = make<QLabel>(scale, "labelCodecHQ", {8, 33, 96, 21},
                                QStringLiteral("HQ Video Codec :"), tabPage2);
    combo_codec_HQ =
        makeCodecList(scale, "combo_codec_HQ", {104, 32, 104, 21}, JobKind::HQ, tabPage2);
    panel_codec_HQ = makeDescriptionPanel(scale, "panel_codec_HQ", {8, 56, 200, 72}, tabPage2);
    label_codec_HQ = makeDescription(scale, "label_codec_HQ", {8, 4, 184, 64}, panel_codec_HQ);
    label1 = make<QLabel>(scale, "label1", {8, 139, 152, 21}, QStringLiteral("LQ Video Codec :"),
                          tabPage2);
    combo_codec_LQ =
        makeCodecList(scale, "combo_codec_LQ", {104, 136, 104, 21}, JobKind::LQ, tabPage2);
    panel_codec_LQ = makeDescriptionPanel(scale, "panel_codec_LQ", {8, 160, 200, 48}, tabPage2);
    label_codec_LQ = makeDescription(scale, "label_codec_LQ", {8, 4, 184, 42}, panel_codec_LQ);
    textBox_lq_lut = make<QLineEdit>(scale, "textBox_lq_lut", {8, 208, 124, 20}, tabPage2);
    textBox_lq_lut->setPlaceholderText(QStringLiteral("LQ look: no LUT"));
    textBox_lq_lut->setToolTip(
        QStringLiteral("A 3D LUT (.cube) the LQ files are given, so that log footage looks "
                       "right while editing; the HQ files and the copy never get it. Empty: "
                       "none."));
    button_lq_lut = make<QPushButton>(scale, "button_lq_lut", {136, 208, 72, 20},
                                      QStringLiteral("LUT..."), tabPage2);
}

void Form1Controls::createOptionsPage(const DesignScale& scale) {
    tabPage3 = makePage(tabControl1, "tabPage3", QStringLiteral("Options"));
    check_adddir_hq =
        make<QCheckBox>(scale, "check_adddir_hq", {8, 8, 200, 24},
                        QStringLiteral("Create sub-directory for HQ files"), tabPage3);
    HQ_sub_dir = make<QLineEdit>(scale, "HQ_sub_dir", {8, 32, 200, 20}, HQSubDirectory, tabPage3);
    check_adddir_lq =
        make<QCheckBox>(scale, "check_adddir_lq", {8, 72, 192, 24},
                        QStringLiteral("Create sub-directory for LQ files"), tabPage3);
    LQ_sub_dir = make<QLineEdit>(scale, "LQ_sub_dir", {8, 96, 200, 20}, LQSubDirectory, tabPage3);
    check_proxy_name = make<QCheckBox>(scale, "check_proxy_name", {8, 116, 200, 20},
                                       QStringLiteral("Name LQ files as their clips"), tabPage3);
    check_proxy_name->setToolTip(
        QStringLiteral("LQ files get their clip's own name in the LQ sub-folder (Proxy/clip.mov "
                       "when the sub-folder is named Proxy), where editors such as DaVinci "
                       "Resolve look for a proxy, instead of clip_lq.mov."));
    check_overwrite = make<QCheckBox>(scale, "check_overwrite", {8, 138, 200, 22},
                                      QStringLiteral("Overwrite existing files"), tabPage3);
    label_output_dir = make<QLabel>(scale, "label_output_dir", {8, 168, 112, 16},
                                    QStringLiteral("Output folder"), tabPage3);
    textBox_output_dir = make<QLineEdit>(scale, "textBox_output_dir", {8, 186, 200, 20}, tabPage3);
    textBox_output_dir->setPlaceholderText(QStringLiteral("beside each input"));
    textBox_output_dir->setToolTip(
        QStringLiteral("Outputs go under this folder, in a folder named as each folder added, "
                       "keeping the paths below it; a file added on its own goes straight in. "
                       "Empty: beside each input."));
    label_output_dir->setBuddy(textBox_output_dir);
    button_output_dir = make<QPushButton>(scale, "button_output_dir", {128, 164, 80, 21},
                                          QStringLiteral("Browse"), tabPage3);
}

// How the run itself goes: none of these changes what an output is.
void Form1Controls::createRunPage(const DesignScale& scale) {
    tabPage4 = makePage(tabControl1, "tabPage4", QStringLiteral("Run"));
    m_conversionsLabel = make<QLabel>(scale, "label_conversions", {8, 10, 136, 20},
                                      QStringLiteral("Conversions at once"), tabPage4);
    m_conversionsAtOnce = make<QSpinBox>(scale, "spin_conversions", {152, 8, 56, 22}, tabPage4);
    m_conversionsAtOnce->setRange(1, MaxConversionsAtOnce);
    m_conversionsLabel->setBuddy(m_conversionsAtOnce);
    m_conversionsAtOnce->setToolTip(
        QStringLiteral("How many ffmpeg run at the same time. One converts file after file; "
                       "more keep more processor cores busy."));
    check_decode_once = make<QCheckBox>(scale, "check_decode_once", {8, 36, 200, 20},
                                        QStringLiteral("Decode once"), tabPage4);
    check_decode_once->setToolTip(
        QStringLiteral("A file with several outputs is read once, by one ffmpeg that writes "
                       "them all: much less work for the HQ and LQ versions of one clip."));
    check_verify_frames = make<QCheckBox>(scale, "check_verify_frames", {8, 60, 200, 20},
                                          QStringLiteral("Verify every frame"), tabPage4);
    check_verify_frames->setToolTip(
        QStringLiteral("After its usual check, each output is decoded to its end, and a lossless "
                       "one compared frame by frame with its source: about one more decode of "
                       "each output."));
    m_stallLabel = make<QLabel>(scale, "label_stall", {8, 88, 136, 20},
                                QStringLiteral("Stall time"), tabPage4);
    m_stallSeconds = make<QSpinBox>(scale, "spin_stall", {152, 86, 56, 22}, tabPage4);
    m_stallSeconds->setRange(0, MaxStallSeconds);
    m_stallSeconds->setValue(DefaultStallSeconds);
    m_stallSeconds->setSuffix(QStringLiteral(" s"));
    m_stallSeconds->setSpecialValueText(QStringLiteral("never"));
    m_stallLabel->setBuddy(m_stallSeconds);
    m_stallSeconds->setToolTip(
        QStringLiteral("A conversion whose ffmpeg makes no progress for this long (a card pulled, "
                       "a share that stopped answering) is stopped and its job fails; the run "
                       "goes on. 0: never."));
    check_join_parts = make<QCheckBox>(scale, "check_join_parts", {8, 114, 200, 20},
                                       QStringLiteral("Join split recordings"), tabPage4);
    check_join_parts->setChecked(true);
    check_join_parts->setToolTip(
        QStringLiteral("A recording the camera split into parts (GoPro chapters, 4 GB files, "
                       "AVCHD streams) is one row and one clip. For the folders added after."));
    check_split_segments =
        make<QCheckBox>(scale, "check_split_segments", {8, 138, 200, 20},
                        QStringLiteral("Split long clips across cores"), tabPage4);
    check_split_segments->setChecked(true);
    check_split_segments->setToolTip(
        QStringLiteral("Where cores would sit idle, a long clip whose output codes every frame "
                       "on its own (the HQ formats, DNxHR LB, ProRes Proxy) is encoded in "
                       "segments at once and joined without re-encoding: the same file, "
                       "frame for frame, sooner."));
}

void Form1Controls::anchorWindowControls(ControlAnchors& anchors) const {
    const Qt::Edges topRight = Qt::TopEdge | Qt::RightEdge;
    const Qt::Edges bottomSides = Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge;
    anchors.add(textBox_mp4_dir, Qt::TopEdge | Qt::LeftEdge | Qt::RightEdge);
    anchors.add(button_browse, topRight);
    anchors.add(check_subfolders, topRight);
    anchors.add(button_clear, topRight);
    anchors.add(MP4ListBox, Qt::TopEdge | bottomSides);
    anchors.add(tabControl1, topRight);
    anchors.add(label_done_jobs, Qt::RightEdge);
    anchors.add(progressBar1, Qt::RightEdge);
    anchors.add(button_run, Qt::BottomEdge | Qt::RightEdge);
    anchors.add(errorTextBox, bottomSides);
}

void Form1Controls::arrangeStackingAndTabOrder() const {
    stackFrontToBack({errorTextBox, button_clear, label_done_jobs, progressBar1, button_run,
                      select_all, check_subfolders, button_browse, textBox_mp4_dir, tabControl1,
                      MP4ListBox});
    stackFrontToBack({group_audio, groupVideo});
    stackFrontToBack({check_gen_LQ, check_gen_HQ, check_gen_copy});
    stackFrontToBack({check_mp3_audio, check_uncomp_audio, check_no_audio});
    stackFrontToBack({button_lq_lut, textBox_lq_lut, panel_codec_LQ, combo_codec_LQ, label1,
                      panel_codec_HQ, labelCodecHQ, combo_codec_HQ, labelCodecCopy,
                      combo_codec_copy});
    stackFrontToBack({button_output_dir, textBox_output_dir, label_output_dir, check_overwrite,
                      check_proxy_name, LQ_sub_dir, check_adddir_lq, HQ_sub_dir, check_adddir_hq});
    stackFrontToBack({check_split_segments, check_join_parts, m_stallSeconds, m_stallLabel,
                      check_verify_frames, check_decode_once, m_conversionsAtOnce,
                      m_conversionsLabel});

    // Depth first through the containers; controls that take no focus are left out.
    const QList<QWidget*> chain = {
        MP4ListBox,        tabControl1,         check_gen_copy,       check_gen_HQ,
        check_gen_LQ,      check_no_audio,      check_uncomp_audio,   check_mp3_audio,
        combo_codec_LQ,    textBox_lq_lut,      button_lq_lut,        combo_codec_HQ,
        combo_codec_copy,  check_adddir_hq,     check_adddir_lq,      HQ_sub_dir,
        LQ_sub_dir,        check_proxy_name,    check_overwrite,      textBox_output_dir,
        button_output_dir, m_conversionsAtOnce, check_decode_once,    check_verify_frames,
        m_stallSeconds,    check_join_parts,    check_split_segments, textBox_mp4_dir,
        button_browse,     check_subfolders,    select_all,           button_run,
        button_clear,      errorTextBox};
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
    }
}

} // namespace Reelprep
