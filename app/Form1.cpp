#include "Form1.h"

#include "CheckListBox.h"
#include "DBusDesktopNotices.h"
#include "DesignScale.h"
#include "FolderWalker.h"
#include "InputSelection.h"
#include "JobTable.h"
#include "LogView.h"
#include "OutputNames.h"
#include "RunController.h"
#include "SubDirectoryField.h"
#include "UserDialogs.h"
#include "WindowSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <utility>

namespace Reelprep {

namespace {

const QString NothingToDo = QStringLiteral("Nothing to do, please select a file or directory.");
const QString StopAndQuit =
    QStringLiteral("Conversions are still running. Stop them and quit Reelprep?");
const std::array<QString, 2> CodecDescriptions = {
    QStringLiteral("Robust and well know lossless codec but need an YV12->YUY2 conversion "
                   "(slower)."),
    QStringLiteral("(not so)Experimental YV12 lossless codec, need a well-configured "
                   "FFDSHOW/VFW installation. Compress better and faster than HuffYUV."),
};

// Far beyond the cores of today's desktops; ffmpeg itself uses several threads per conversion.
constexpr int MaxConversionsAtOnce = 64;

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

QComboBox* makeCodecList(const DesignScale& scale, const char* name, QRect design,
                         const QStringList& items, QWidget* parent) {
    auto* combo = make<QComboBox>(scale, name, design, parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    return combo;
}

// Controls listed front to back; the first ends up on top.
void stackFrontToBack(const QList<QWidget*>& controls) {
    std::for_each(controls.rbegin(), controls.rend(), [](QWidget* control) { control->raise(); });
}

// The selected item's position, or none once the user has typed over its text.
int selectedPosition(const QComboBox* combo) {
    const int position = combo->currentIndex();
    return position >= 0 && combo->itemText(position) == combo->currentText()
               ? position
               : JobOptions::NoSelection;
}

} // namespace

Form1::Form1(UserDialogs& dialogs, WindowSettings& settings, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_settings(settings) {
    InitializeComponent();
    combo_codec_HQ->setCurrentIndex(0);
    combo_codec_LQ->setCurrentIndex(0);
    // The lists already stood on their first item, so no change was signalled.
    combo_codec_HQ_SelectedIndexChanged();

    m_run = new RunController(
        this, {label_done_jobs, progressBar1, errorTextBox, button_run, button_clear, MP4ListBox},
        dialogs, std::make_unique<DBusDesktopNotices>(QStringLiteral("reelprep")));
    m_walker = new FolderWalker(this);
    connect(m_walker, &FolderWalker::listed, this, &Form1::onFolderListed);
    m_subDirectoryHQ =
        new SubDirectoryField(HQ_sub_dir, QStringLiteral("The HQ sub-folder name"), this);
    m_subDirectoryLQ =
        new SubDirectoryField(LQ_sub_dir, QStringLiteral("The LQ sub-folder name"), this);
    rememberOptions();
}

// One line per remembered control; the handlers are connected, so the window follows them.
void Form1::rememberOptions() {
    m_settings.remember(check_subfolders, QStringLiteral("files/includeSubFolders"));
    m_settings.remember(check_gen_copy, QStringLiteral("outputs/plain"));
    m_settings.remember(check_gen_HQ, QStringLiteral("outputs/hq"));
    m_settings.remember(check_gen_LQ, QStringLiteral("outputs/lq"));
    m_settings.remember(check_no_audio, QStringLiteral("outputs/noAudio"));
    m_settings.remember(combo_codec_HQ, QStringLiteral("codecs/hq"));
    m_settings.remember(check_adddir_hq, QStringLiteral("subFolders/hq"));
    m_settings.remember(HQ_sub_dir, QStringLiteral("subFolders/hqName"));
    m_settings.remember(check_adddir_lq, QStringLiteral("subFolders/lq"));
    m_settings.remember(LQ_sub_dir, QStringLiteral("subFolders/lqName"));
    m_settings.remember(check_overwrite, QStringLiteral("outputs/overwrite"));
    m_settings.remember(m_conversionsAtOnce, QStringLiteral("run/conversionsAtOnce"));
    m_settings.restore(this);
}

void Form1::InitializeComponent() {
    const DesignScale scale(font());
    setWindowTitle(QStringLiteral("Reelprep v0.2"));
    resize(scale.size(696, 477));
    createWindowControls(scale);
    createOperationsPage(scale);
    createAdvancedPage(scale);
    createOptionsPage(scale);
    m_anchors.setBaseSize(size());
    anchorWindowControls();
    arrangeStackingAndTabOrder();
    connectHandlers();
}

void Form1::createWindowControls(const DesignScale& scale) {
    textBox_mp4_dir = make<QLineEdit>(scale, "textBox_mp4_dir", {8, 8, 496, 20},
                                      QStringLiteral("MP4 Files Folder"), this);
    button_browse =
        make<QPushButton>(scale, "button_browse", {508, 8, 88, 21}, QStringLiteral("Add"), this);
    check_subfolders = make<QCheckBox>(scale, "check_subfolders", {336, 32, 120, 24},
                                       QStringLiteral("Include sub-folders"), this);
    button_clear =
        make<QPushButton>(scale, "button_clear", {600, 8, 88, 21}, QStringLiteral("Clear"), this);
    select_all = make<QCheckBox>(scale, "select_all", {8, 32, 40, 24}, QStringLiteral("All"), this);
    MP4ListBox = make<CheckListBox>(scale, "MP4ListBox", {8, 56, 448, 319}, this);
    tabControl1 = make<QTabWidget>(scale, "tabControl1", {464, 40, 224, 256}, this);
    label_done_jobs = make<QLabel>(scale, "label_done_jobs", {464, 304, 144, 16},
                                   QStringLiteral("Done Jobs .. of .."), this);
    label_done_jobs->hide();
    progressBar1 = make<QProgressBar>(scale, "progressBar1", {464, 320, 216, 24}, this);
    progressBar1->setRange(0, 100);
    progressBar1->setValue(0);
    progressBar1->setTextVisible(false);
    progressBar1->hide();
    button_run =
        make<QPushButton>(scale, "button_run", {464, 352, 216, 24}, QStringLiteral("Run"), this);
    errorTextBox = make<LogView>(scale, "errorTextBox", {8, 384, 680, 88}, this);
}

void Form1::createOperationsPage(const DesignScale& scale) {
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

void Form1::createAdvancedPage(const DesignScale& scale) {
    tabPage2 = makePage(tabControl1, "tabPage2", QStringLiteral("Advanced"));
    labelCodecHQ = make<QLabel>(scale, "labelCodecHQ", {8, 9, 96, 21},
                                QStringLiteral("HQ Video Codec :"), tabPage2);
    combo_codec_HQ =
        makeCodecList(scale, "combo_codec_HQ", {104, 8, 104, 21},
                      {QStringLiteral("HuffYUV"), QStringLiteral("FFVHuff")}, tabPage2);
    panel_codec_HQ = make<QScrollArea>(scale, "panel_codec_HQ", {8, 32, 200, 96}, tabPage2);
    panel_codec_HQ->setFrameShape(QFrame::NoFrame);
    panel_codec_HQ->setFocusPolicy(Qt::NoFocus);
    auto* panelContent = new QWidget;
    label_codec_HQ = make<QLabel>(scale, "label_codec_HQ", {8, 8, 184, 80}, panelContent);
    label_codec_HQ->setWordWrap(true);
    label_codec_HQ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_codecDescriptionHeight = label_codec_HQ->height();
    panel_codec_HQ->setWidget(panelContent);
    label1 = make<QLabel>(scale, "label1", {8, 139, 152, 21}, QStringLiteral("LQ Video Codec :"),
                          tabPage2);
    combo_codec_LQ = makeCodecList(scale, "combo_codec_LQ", {104, 136, 104, 21},
                                   {QStringLiteral("MPEG1")}, tabPage2);
}

void Form1::createOptionsPage(const DesignScale& scale) {
    tabPage3 = makePage(tabControl1, "tabPage3", QStringLiteral("Options"));
    check_adddir_hq =
        make<QCheckBox>(scale, "check_adddir_hq", {8, 8, 200, 24},
                        QStringLiteral("Create sub-directory for HQ files"), tabPage3);
    HQ_sub_dir =
        make<QLineEdit>(scale, "HQ_sub_dir", {8, 32, 200, 20}, QStringLiteral("AVI_HQ/"), tabPage3);
    check_adddir_lq =
        make<QCheckBox>(scale, "check_adddir_lq", {8, 72, 192, 24},
                        QStringLiteral("Create sub-directory for LQ files"), tabPage3);
    LQ_sub_dir =
        make<QLineEdit>(scale, "LQ_sub_dir", {8, 96, 200, 20}, QStringLiteral("MPG_LQ/"), tabPage3);
    check_overwrite = make<QCheckBox>(scale, "check_overwrite", {8, 128, 200, 24},
                                      QStringLiteral("Overwrite existing files"), tabPage3);
    m_conversionsLabel = make<QLabel>(scale, "label_conversions", {8, 162, 136, 20},
                                      QStringLiteral("Conversions at once"), tabPage3);
    m_conversionsAtOnce = make<QSpinBox>(scale, "spin_conversions", {152, 160, 56, 22}, tabPage3);
    m_conversionsAtOnce->setRange(1, MaxConversionsAtOnce);
    m_conversionsLabel->setBuddy(m_conversionsAtOnce);
    m_conversionsAtOnce->setToolTip(
        QStringLiteral("How many ffmpeg run at the same time. One converts file after file; "
                       "more keep more processor cores busy."));
}

void Form1::anchorWindowControls() {
    const Qt::Edges topRight = Qt::TopEdge | Qt::RightEdge;
    const Qt::Edges bottomSides = Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge;
    m_anchors.add(textBox_mp4_dir, Qt::TopEdge | Qt::LeftEdge | Qt::RightEdge);
    m_anchors.add(button_browse, topRight);
    m_anchors.add(check_subfolders, topRight);
    m_anchors.add(button_clear, topRight);
    m_anchors.add(MP4ListBox, Qt::TopEdge | bottomSides);
    m_anchors.add(tabControl1, topRight);
    m_anchors.add(label_done_jobs, Qt::RightEdge);
    m_anchors.add(progressBar1, Qt::RightEdge);
    m_anchors.add(button_run, Qt::BottomEdge | Qt::RightEdge);
    m_anchors.add(errorTextBox, bottomSides);
}

void Form1::arrangeStackingAndTabOrder() {
    stackFrontToBack({errorTextBox, button_clear, label_done_jobs, progressBar1, button_run,
                      select_all, check_subfolders, button_browse, textBox_mp4_dir, tabControl1,
                      MP4ListBox});
    stackFrontToBack({group_audio, groupVideo});
    stackFrontToBack({check_gen_LQ, check_gen_HQ, check_gen_copy});
    stackFrontToBack({check_mp3_audio, check_uncomp_audio, check_no_audio});
    stackFrontToBack({combo_codec_LQ, label1, panel_codec_HQ, labelCodecHQ, combo_codec_HQ});
    stackFrontToBack({m_conversionsAtOnce, m_conversionsLabel, check_overwrite, LQ_sub_dir,
                      HQ_sub_dir, check_adddir_lq, check_adddir_hq});

    // Depth first through the containers; controls that take no focus are left out.
    const QList<QWidget*> chain = {
        MP4ListBox,          tabControl1,        check_gen_copy,  check_gen_HQ,     check_gen_LQ,
        check_no_audio,      check_uncomp_audio, check_mp3_audio, combo_codec_LQ,   combo_codec_HQ,
        check_adddir_hq,     check_adddir_lq,    HQ_sub_dir,      LQ_sub_dir,       check_overwrite,
        m_conversionsAtOnce, textBox_mp4_dir,    button_browse,   check_subfolders, select_all,
        button_run,          button_clear,       errorTextBox};
    for (qsizetype i = 1; i < chain.size(); ++i) {
        setTabOrder(chain.at(i - 1), chain.at(i));
    }
}

void Form1::connectHandlers() {
    connect(button_browse, &QPushButton::clicked, this, &Form1::Form1_ShowFolderDialog);
    connect(select_all, &QCheckBox::toggled, this, &Form1::select_all_CheckedChanged);
    connect(button_clear, &QPushButton::clicked, this, &Form1::button_clear_Click);
    connect(button_run, &QPushButton::clicked, this, &Form1::button_run_Click);
    connect(check_no_audio, &QCheckBox::toggled, this, &Form1::check_no_audio_CheckedChanged);
    connect(check_gen_LQ, &QCheckBox::toggled, this, &Form1::check_gen_LQ_CheckedChanged);
    connect(combo_codec_HQ, &QComboBox::currentIndexChanged, this,
            &Form1::combo_codec_HQ_SelectedIndexChanged);
    connect(MP4ListBox, &CheckListBox::urlsDropped, this, &Form1::MP4ListBox_UrlsDropped);
    connect(MP4ListBox, &CheckListBox::deletePressed, this, &Form1::MP4ListBox_DeletePressed);
}

void Form1::Form1_ShowFolderDialog() {
    const QString folder = m_dialogs.chooseFolder(this, m_settings.dialogStartFolder());
    if (!folder.isEmpty()) {
        addFolder(folder);
    }
}

// Add and a dropped folder both come here.
void Form1::addFolder(const QString& folder) {
    DirPath = folder;
    textBox_mp4_dir->setText(DirPath);
    const QFileInfo info(DirPath);
    if (!info.isDir() || !info.isReadable()) {
        reportUnlistableFolder();
        return;
    }
    m_settings.setLastFolder(DirPath);
    m_walker->addFolder(DirPath, listingOptions());
}

// `folder` is empty for a dropped file.
void Form1::onFolderListed(const QString& folder, const QStringList& files,
                           const QStringList& problems) {
    if (!folder.isEmpty()) {
        DirFileListing = files;
    }
    MP4ListBox->addUncheckedItems(files);
    for (const QString& problem : problems) {
        logNote(problem);
    }
}

// Outputs of earlier runs are not inputs: the sub-folders they went to are passed by, under
// the names the fields hold now or, while a field is not usable, the usual names.
FolderListing::Options Form1::listingOptions() const {
    FolderListing::Options options;
    options.recursive = check_subfolders->isChecked();
    const SubDirectoryName hq = m_subDirectoryHQ->name();
    const SubDirectoryName lq = m_subDirectoryLQ->name();
    options.skippedFolderNames = {hq.isValid() ? hq.name() : HQSubDirectory.chopped(1),
                                  lq.isValid() ? lq.name() : LQSubDirectory.chopped(1)};
    return options;
}

void Form1::reportUnlistableFolder() {
    const QString text =
        QStringLiteral("The folder \"%1\" cannot be listed: it does not exist or cannot be read.")
            .arg(DirPath);
    logNote(text);
    m_dialogs.showMessage(this, text, QMessageBox::Warning);
}

void Form1::logNote(const QString& text) {
    errorTextBox->appendText(QLatin1Char('\n') + text + QLatin1Char('\n'));
}

// Folders are added as Add adds them; MP4 files directly, unchecked; anything else is left out
// with a note.
void Form1::MP4ListBox_UrlsDropped(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            logNote(QStringLiteral("Not added: \"%1\" is neither a folder nor an MP4 file.")
                        .arg(url.toString()));
            continue;
        }
        const QFileInfo info(QDir::cleanPath(url.toLocalFile()));
        switch (InputSelection::kindOf(info)) {
        case InputSelection::Kind::Folder:
            addFolder(info.absoluteFilePath());
            break;
        case InputSelection::Kind::Mp4File:
            m_walker->addFile(info.absoluteFilePath()); // after the folders dropped before it
            break;
        case InputSelection::Kind::Other:
            logNote(InputSelection::rejection(info));
            break;
        }
    }
}

void Form1::addPaths(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(QDir::current().absoluteFilePath(path));
    }
    MP4ListBox_UrlsDropped(urls);
}

// Rows of a run are not taken away while it goes on.
void Form1::MP4ListBox_DeletePressed() {
    if (m_run->inProgress()) {
        return;
    }
    const QList<QListWidgetItem*> selected = MP4ListBox->selectedItems();
    for (QListWidgetItem* item : selected) {
        delete item;
    }
}

void Form1::select_all_CheckedChanged() {
    const bool all = select_all->isChecked();
    for (int row = 0; row < MP4ListBox->count(); ++row) {
        MP4ListBox->item(row)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
        if (all) {
            MP4ListBox->setCurrentRow(row); // one row selected at most: the last one stays
        } else {
            MP4ListBox->item(row)->setSelected(false);
        }
    }
}

void Form1::button_clear_Click() {
    m_walker->cancelAll();
    MP4ListBox->clear();
    m_run->clear();
}

void Form1::check_no_audio_CheckedChanged() {
    const bool audio = !check_no_audio->isChecked();
    check_uncomp_audio->setEnabled(audio);
    check_mp3_audio->setEnabled(audio);
}

void Form1::check_gen_LQ_CheckedChanged() {
    if (check_gen_LQ->isChecked() && !check_no_audio->isChecked()) {
        check_mp3_audio->setEnabled(true);
        check_mp3_audio->setChecked(true);
    } else {
        check_mp3_audio->setEnabled(false);
    }
}

void Form1::combo_codec_HQ_SelectedIndexChanged() {
    const int position = combo_codec_HQ->currentIndex();
    if (position >= 0 && position < int(CodecDescriptions.size())) {
        label_codec_HQ->setText(CodecDescriptions.at(position));
        fitCodecDescription();
    }
}

// A text longer than the label grows it, and the panel scrolls rather than clips it.
void Form1::fitCodecDescription() {
    const int width = label_codec_HQ->width();
    label_codec_HQ->resize(
        width, std::max(m_codecDescriptionHeight, label_codec_HQ->heightForWidth(width)));
    QWidget* content = panel_codec_HQ->widget();
    const QRect used = label_codec_HQ->geometry();
    content->resize(used.right() + 1 + used.left(), used.bottom() + 1 + used.top());
}

void Form1::button_run_Click() {
    if (m_run->inProgress()) {
        m_run->stop();
        return;
    }
    if (MP4ListBox->count() == 0 || MP4ListBox->selectedItems().isEmpty()) {
        m_dialogs.showMessage(this, NothingToDo, QMessageBox::Warning);
        return;
    }
    if (const QString problems = subDirectoryProblems(); !problems.isEmpty()) {
        tabControl1->setCurrentWidget(tabPage3);
        m_dialogs.showMessage(this, problems, QMessageBox::Warning);
        return;
    }
    RunSettings settings;
    settings.headerLineCount = RunSettings::headerLinesFor(check_no_audio->isChecked());
    settings.overwriteExisting = check_overwrite->isChecked();
    settings.conversionsAtOnce = m_conversionsAtOnce->value();
    QList<QPersistentModelIndex> jobRows;
    const QList<Job> jobs = CreateArgsList(jobRows);
    m_run->start(jobs, jobRows, settings);
}

// All checked paths at once, so the engine sees every output of the run; each job names its
// path's position, which is its row even where two rows hold the same path.
QList<Job> Form1::CreateArgsList(QList<QPersistentModelIndex>& jobRows) const {
    const QList<QPersistentModelIndex> rows = MP4ListBox->checkedRows();
    QStringList paths;
    for (const QPersistentModelIndex& row : rows) {
        paths << row.data().toString();
    }
    QList<Job> jobs = Reelprep::CreateArgsList(paths, readOptions());
    for (const Job& job : jobs) {
        jobRows << rows.at(job.inputIndex);
    }
    return jobs;
}

// Only a field that this run would use stops it.
QString Form1::subDirectoryProblems() const {
    QStringList problems;
    if (check_gen_HQ->isChecked() && check_adddir_hq->isChecked()) {
        problems << m_subDirectoryHQ->problem();
    }
    if (check_gen_LQ->isChecked() && check_adddir_lq->isChecked()) {
        problems << m_subDirectoryLQ->problem();
    }
    problems.removeAll(QString());
    return problems.join(QLatin1Char('\n'));
}

JobOptions Form1::readOptions() const {
    JobOptions options;
    options.generateCopy = check_gen_copy->isChecked();
    options.generateHQ = check_gen_HQ->isChecked();
    options.generateLQ = check_gen_LQ->isChecked();
    options.noAudio = check_no_audio->isChecked();
    options.codecHQIndex = selectedPosition(combo_codec_HQ);
    options.codecLQIndex = selectedPosition(combo_codec_LQ);
    options.subDirectoryHQ = check_adddir_hq->isChecked();
    options.subDirectoryLQ = check_adddir_lq->isChecked();
    options.subDirectoryNameHQ = m_subDirectoryHQ->name().name();
    options.subDirectoryNameLQ = m_subDirectoryLQ->name().name();
    return options;
}

void Form1::closeWithoutAsking() {
    if (m_run->isRunning()) {
        m_run->stopAndCloseWindow();
    } else {
        close();
    }
}

// No ffmpeg outlives the window: after a yes it closes once the run has stopped.
void Form1::closeEvent(QCloseEvent* event) {
    if (m_run->isRunning() && !m_run->closesWindowWhenStopped()) {
        if (!m_dialogs.askYesNo(this, StopAndQuit)) {
            event->ignore();
            return;
        }
        m_run->stopAndCloseWindow();
    }
    // The run may have ended while the question was open.
    if (m_run->isRunning()) {
        event->ignore();
        return;
    }
    m_settings.save(this);
    QWidget::closeEvent(event);
    emit closed();
}

void Form1::resizeEvent(QResizeEvent* event) {
    m_anchors.apply(event->size());
    QWidget::resizeEvent(event);
}

} // namespace Reelprep
