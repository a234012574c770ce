#include "Form1.h"

#include "CheckListBox.h"
#include "CubeLut.h"
#include "DBusDesktopNotices.h"
#include "DesignScale.h"
#include "FolderWalker.h"
#include "InputSelection.h"
#include "JobTable.h"
#include "LogView.h"
#include "OutputFormat.h"
#include "OutputPlacement.h"
#include "RunController.h"
#include "RunDefaults.h"
#include "SubDirectoryField.h"
#include "UserDialogs.h"
#include "WindowSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <algorithm>

namespace Reelprep {

namespace {

const QString NothingToDo = QStringLiteral("Nothing to do, please select a file or directory.");
const QString StopAndQuit =
    QStringLiteral("Conversions are still running. Stop them and quit Reelprep?");
// The selected format's id, or none once the user has typed over its text.
QString selectedFormat(const QComboBox* combo) {
    const int position = combo->currentIndex();
    return position >= 0 && combo->itemText(position) == combo->currentText()
               ? combo->currentData().toString()
               : QString();
}

// Shows the selected format's description in its panel, wrapped to the panel's width; a text
// taller than the panel scrolls up and down, never sideways. No selection leaves it as it is.
void showDescription(const QComboBox* combo, QScrollArea* panel, QLabel* label, QSize design) {
    const OutputFormat* format = findOutputFormat(combo->currentData().toString());
    if (combo->currentIndex() < 0 || format == nullptr) {
        return;
    }
    label->setText(format->description);
    const int top = label->y();
    int width = design.width();
    const bool scrolls = label->heightForWidth(width) + 2 * top > panel->height();
    const int scrollBar = scrolls ? panel->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    width -= scrollBar;
    const int height = scrolls ? label->heightForWidth(width) : design.height();
    label->resize(width, height);
    // A text that fits keeps the content to the panel's size, so that no scroll bar shows for
    // a pixel of margin.
    panel->widget()->resize(panel->width() - scrollBar,
                            scrolls ? height + 2 * top : panel->height());
}

} // namespace

Form1::Form1(UserDialogs& dialogs, WindowSettings& settings, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_settings(settings) {
    InitializeComponent();
    combo_codec_HQ->setCurrentIndex(0);
    combo_codec_LQ->setCurrentIndex(0);
    // The lists already stood on their first item, so no change was signalled.
    combo_codec_HQ_SelectedIndexChanged();
    combo_codec_LQ_SelectedIndexChanged();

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
    m_settings.remember(combo_codec_copy, QStringLiteral("codecs/copy"));
    m_settings.remember(combo_codec_HQ, QStringLiteral("codecs/hq"));
    m_settings.remember(combo_codec_LQ, QStringLiteral("codecs/lq"));
    m_settings.remember(textBox_lq_lut, QStringLiteral("codecs/lqLut"));
    m_settings.remember(check_adddir_hq, QStringLiteral("subFolders/hq"));
    m_settings.remember(HQ_sub_dir, QStringLiteral("subFolders/hqName"));
    m_settings.remember(check_adddir_lq, QStringLiteral("subFolders/lq"));
    m_settings.remember(LQ_sub_dir, QStringLiteral("subFolders/lqName"));
    m_settings.remember(check_proxy_name, QStringLiteral("subFolders/lqNamedAsClip"));
    m_settings.remember(textBox_output_dir, QStringLiteral("outputs/folder"));
    m_settings.remember(check_overwrite, QStringLiteral("outputs/overwrite"));
    m_settings.remember(check_decode_once, QStringLiteral("run/decodeOnce"));
    m_settings.remember(check_verify_frames, QStringLiteral("run/verifyFrames"));
    m_settings.remember(check_join_parts, QStringLiteral("files/joinParts"));
    m_settings.remember(check_split_segments, QStringLiteral("run/splitSegments"));
    m_settings.remember(m_conversionsAtOnce, QStringLiteral("run/conversionsAtOnce"));
    m_settings.remember(m_stallSeconds, QStringLiteral("run/stallSeconds"));
    m_settings.restore(this);
}

void Form1::InitializeComponent() {
    const DesignScale scale(font());
    setWindowTitle(QStringLiteral("Reelprep v0.2"));
    resize(scale.size(696, 477));
    createControls(this, scale);
    m_descriptionSizeHQ = label_codec_HQ->size();
    m_descriptionSizeLQ = label_codec_LQ->size();
    m_anchors.setBaseSize(size());
    anchorWindowControls(m_anchors);
    arrangeStackingAndTabOrder();
    connectHandlers();
}

void Form1::connectHandlers() {
    connect(button_browse, &QPushButton::clicked, this, &Form1::Form1_ShowFolderDialog);
    connect(select_all, &QCheckBox::toggled, this, &Form1::select_all_CheckedChanged);
    connect(button_clear, &QPushButton::clicked, this, &Form1::button_clear_Click);
    connect(button_run, &QPushButton::clicked, this, &Form1::button_run_Click);
    connect(button_output_dir, &QPushButton::clicked, this, &Form1::button_output_dir_Click);
    connect(button_lq_lut, &QPushButton::clicked, this, &Form1::button_lq_lut_Click);
    connect(check_no_audio, &QCheckBox::toggled, this, &Form1::check_no_audio_CheckedChanged);
    connect(check_gen_LQ, &QCheckBox::toggled, this, &Form1::check_gen_LQ_CheckedChanged);
    connect(combo_codec_HQ, &QComboBox::currentIndexChanged, this,
            &Form1::combo_codec_HQ_SelectedIndexChanged);
    connect(combo_codec_LQ, &QComboBox::currentIndexChanged, this,
            &Form1::combo_codec_LQ_SelectedIndexChanged);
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
void Form1::onFolderListed(const QString& folder, const QList<InputFile>& recordings,
                           const QStringList& problems) {
    if (!folder.isEmpty()) {
        DirFileListing.clear();
        for (const InputFile& recording : recordings) {
            DirFileListing << recording.path;
        }
    }
    MP4ListBox->addUncheckedItems(recordings);
    for (const QString& problem : problems) {
        logNote(problem);
    }
}

// Outputs of earlier runs are not inputs: the sub-folders they went to are passed by, under
// the names the fields hold now or, while a field is not usable, the usual names.
FolderListing::Options Form1::listingOptions() const {
    FolderListing::Options options;
    options.recursive = check_subfolders->isChecked();
    options.joinParts = check_join_parts->isChecked();
    skipOutputFolders(options, readOptions());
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
            logNote(QStringLiteral("Not added: \"%1\" is neither a folder nor a video file %2.")
                        .arg(url.toString(), FolderListing::listedExtensions()));
            continue;
        }
        const QFileInfo info(QDir::cleanPath(url.toLocalFile()));
        switch (InputSelection::kindOf(info)) {
        case InputSelection::Kind::Folder:
            addFolder(info.absoluteFilePath());
            break;
        case InputSelection::Kind::VideoFile:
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
    showDescription(combo_codec_HQ, panel_codec_HQ, label_codec_HQ, m_descriptionSizeHQ);
}

void Form1::combo_codec_LQ_SelectedIndexChanged() {
    showDescription(combo_codec_LQ, panel_codec_LQ, label_codec_LQ, m_descriptionSizeLQ);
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
    // Before anything is written: a LUT that cannot be read stops the whole run.
    if (const QString problem = lutProblem(); !problem.isEmpty()) {
        tabControl1->setCurrentWidget(tabPage2);
        m_dialogs.showMessage(this, problem, QMessageBox::Warning);
        return;
    }
    if (const QString problems = optionProblems(); !problems.isEmpty()) {
        tabControl1->setCurrentWidget(tabPage3);
        m_dialogs.showMessage(this, problems, QMessageBox::Warning);
        return;
    }
    RunSettings settings = RunDefaults::settings();
    settings.overwriteExisting = check_overwrite->isChecked();
    settings.decodeOnce = check_decode_once->isChecked();
    settings.verifyFrames = check_verify_frames->isChecked();
    settings.conversionsAtOnce = m_conversionsAtOnce->value();
    settings.segments = check_split_segments->isChecked() ? RunSettings::AutomaticSegments : 1;
    settings.stallTimeout = std::chrono::seconds(m_stallSeconds->value());
    const CheckedJobs checked = jobsOfCheckedRows();
    m_run->start(checked.jobs, checked.rows, settings);
}

// All checked paths at once, so the engine sees every output of the run; each job names its
// path's position, which is its row even where two rows hold the same path.
Form1::CheckedJobs Form1::jobsOfCheckedRows() const {
    const QList<QPersistentModelIndex> rows = MP4ListBox->checkedRows();
    QList<InputFile> inputs;
    for (const QPersistentModelIndex& row : rows) {
        inputs << CheckListBox::recordingOf(row);
    }
    CheckedJobs checked;
    checked.jobs = CreateArgsList(inputs, readOptions());
    for (const Job& job : checked.jobs) {
        checked.rows << rows.at(job.inputIndex);
    }
    return checked;
}

// Only a field that this run would use stops it. The output folder is made here if it is
// missing.
QString Form1::optionProblems() const {
    QStringList problems;
    if (check_gen_HQ->isChecked() && check_adddir_hq->isChecked()) {
        problems << m_subDirectoryHQ->problem();
    }
    if (check_gen_LQ->isChecked() && readOptions().lqInSubDirectory()) {
        problems << m_subDirectoryLQ->problem();
    }
    if (const QString folder = outputDirectory(); !folder.isEmpty()) {
        problems << prepareOutputDirectory(folder);
    }
    problems.removeAll(QString());
    return problems.join(QLatin1Char('\n'));
}

// Only a run that makes LQ files reads the LUT.
QString Form1::lutProblem() const {
    const QString lut = lqLut();
    if (!check_gen_LQ->isChecked() || lut.isEmpty()) {
        return {};
    }
    const QString problem = CubeLut::problemWith(lut);
    return problem.isEmpty() ? QString()
                             : QStringLiteral("The LQ look's LUT \"%1\" %2.").arg(lut, problem);
}

// The typed LUT as an absolute path; empty: none.
QString Form1::lqLut() const {
    const QString typed = textBox_lq_lut->text().trimmed();
    return typed.isEmpty() ? QString() : QDir::current().absoluteFilePath(typed);
}

void Form1::button_lq_lut_Click() {
    const QString current = lqLut();
    const QString lut = m_dialogs.chooseFile(this,
                                             current.isEmpty() ? m_settings.dialogStartFolder()
                                                               : QFileInfo(current).absolutePath(),
                                             QStringLiteral("3D LUTs (*.cube)"));
    if (!lut.isEmpty()) {
        textBox_lq_lut->setText(lut);
    }
}

// The typed output folder as an absolute path; empty: beside the inputs.
QString Form1::outputDirectory() const {
    const QString typed = textBox_output_dir->text().trimmed();
    return typed.isEmpty() ? QString() : QDir::current().absoluteFilePath(typed);
}

void Form1::button_output_dir_Click() {
    const QString current = outputDirectory();
    const QString folder = m_dialogs.chooseFolder(
        this, current.isEmpty() || !QFileInfo(current).isDir() ? m_settings.dialogStartFolder()
                                                               : current);
    if (!folder.isEmpty()) {
        textBox_output_dir->setText(folder);
    }
}

JobOptions Form1::readOptions() const {
    JobOptions options;
    options.generateCopy = check_gen_copy->isChecked();
    options.generateHQ = check_gen_HQ->isChecked();
    options.generateLQ = check_gen_LQ->isChecked();
    options.noAudio = check_no_audio->isChecked();
    options.formatCopy = selectedFormat(combo_codec_copy);
    options.formatHQ = selectedFormat(combo_codec_HQ);
    options.formatLQ = selectedFormat(combo_codec_LQ);
    options.subDirectoryHQ = check_adddir_hq->isChecked();
    options.subDirectoryLQ = check_adddir_lq->isChecked();
    options.subDirectoryNameHQ = m_subDirectoryHQ->name().name();
    options.subDirectoryNameLQ = m_subDirectoryLQ->name().name();
    options.proxyNamedAsClip = check_proxy_name->isChecked();
    options.outputDirectory = outputDirectory();
    options.lqLut = lqLut();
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
