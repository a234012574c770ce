#include "Form1.h"

#include "CheckListBox.h"
#include "ClipPreviewView.h"
#include "CubeLut.h"
#include "DBusDesktopNotices.h"
#include "DescriptionPanel.h"
#include "DesignScale.h"
#include "EditorTarget.h"
#include "EditorTargetChoice.h"
#include "FileRowMenu.h"
#include "FolderWalker.h"
#include "InputSelection.h"
#include "JobTable.h"
#include "LogView.h"
#include "OffloadRun.h"
#include "OutputFormat.h"
#include "OutputPlacement.h"
#include "RollCheckView.h"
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
#include <QSpinBox>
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

// Shows the selected format's description in its panel. No selection leaves it as it is.
void showDescription(const QComboBox* combo, DescriptionPanel* panel, QLabel* label, QSize design) {
    const OutputFormat* format = findOutputFormat(combo->currentData().toString());
    if (combo->currentIndex() >= 0 && format != nullptr) {
        panel->showText(label, format->description, design);
    }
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
    new FileRowMenu(MP4ListBox, *m_run, dialogs, [this](const InputFile& input) {
        return outputFolderFor(input, outputDirectory());
    });
    m_walker = new FolderWalker(this);
    new ClipPreviewView(MP4ListBox, ClipPreviewView::defaultSettings()); // a child of the list
    m_offload = new OffloadRun(this);
    connect(m_offload, &OffloadRun::finished, this, &Form1::onOffloadFinished);
    connect(m_walker, &FolderWalker::listed, this, &Form1::onFolderListed);
    m_rollCheck = new RollCheckView(MP4ListBox, this);
    connect(m_rollCheck, &RollCheckView::checked, this,
            [this](const QStringList& lines) { logNote(lines.join(QLatin1Char('\n'))); });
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
    m_settings.remember(combo_target, QStringLiteral("outputs/preparedFor"));
    m_settings.remember(check_no_audio, QStringLiteral("outputs/noAudio"));
    m_settings.remember(check_audio_48k, QStringLiteral("outputs/audio48kHz"));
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
    m_settings.remember(check_offload, QStringLiteral("offload/enabled"));
    m_settings.remember(textBox_offload_to, QStringLiteral("offload/to"));
    m_settings.remember(textBox_offload_to2, QStringLiteral("offload/to2"));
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
    // Only a pick by the user sets the choices: restored settings keep their own.
    connect(combo_target, &QComboBox::activated, this,
            [this] { EditorTargetChoice::apply(EditorTargetChoice::picked(combo_target), *this); });
    connect(check_gen_LQ, &QCheckBox::toggled, this, &Form1::check_gen_LQ_CheckedChanged);
    connect(combo_codec_HQ, &QComboBox::currentIndexChanged, this,
            &Form1::combo_codec_HQ_SelectedIndexChanged);
    connect(combo_codec_LQ, &QComboBox::currentIndexChanged, this,
            &Form1::combo_codec_LQ_SelectedIndexChanged);
    connect(MP4ListBox, &CheckListBox::urlsDropped, this, &Form1::MP4ListBox_UrlsDropped);
    connect(MP4ListBox, &CheckListBox::deletePressed, this, &Form1::MP4ListBox_DeletePressed);
    connect(textBox_mp4_dir, &QLineEdit::returnPressed, this,
            &Form1::textBox_mp4_dir_ReturnPressed);
    connect(check_subfolders, &QCheckBox::toggled, this, &Form1::check_subfolders_CheckedChanged);
}

void Form1::Form1_ShowFolderDialog() {
    const QString folder = m_dialogs.chooseFolder(this, m_settings.dialogStartFolder());
    if (!folder.isEmpty()) {
        addFolder(folder);
    }
}

// The typed folder is added as Add adds the folder chosen; relative to the current folder.
void Form1::textBox_mp4_dir_ReturnPressed() {
    const QString typed = textBox_mp4_dir->text().trimmed();
    if (!typed.isEmpty()) {
        addFolder(QDir::cleanPath(QDir::current().absoluteFilePath(typed)));
    }
}

// Unticked, the list stays as it is.
void Form1::check_subfolders_CheckedChanged() {
    if (!check_subfolders->isChecked()) {
        return;
    }
    for (const QString& folder : m_relisting.relist()) {
        m_walker->addFolder(folder, listingOptions());
    }
}

// Add, Enter in the folder field and a dropped folder all come here.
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
    m_relisting.folderAdded(DirPath);
    // An offloaded roll is read again against its manifest beside the listing.
    m_rollCheck->check(DirPath);
}

// `folder` is empty for a dropped file.
void Form1::onFolderListed(const QString& folder, const QList<InputFile>& recordings,
                           const QStringList& problems) {
    if (!folder.isEmpty() && m_relisting.takeRelisting(folder)) {
        MP4ListBox->addUncheckedItems(SubFolderRelisting::notListed(recordings, *MP4ListBox));
    } else {
        if (!folder.isEmpty()) {
            DirFileListing.clear();
            for (const InputFile& recording : recordings) {
                DirFileListing << recording.path;
            }
        }
        MP4ListBox->addUncheckedItems(recordings);
    }
    m_rollCheck->annotateRows();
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
    const QFileInfo info(DirPath);
    const QString text =
        !info.exists() ? QStringLiteral("The folder \"%1\" does not exist.").arg(DirPath)
        : !info.isDir()
            ? QStringLiteral("\"%1\" is not a folder.").arg(DirPath)
            : QStringLiteral("The folder \"%1\" cannot be listed: it cannot be read.").arg(DirPath);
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
    m_relisting.cleared();
    MP4ListBox->clear();
    m_run->clear();
}

void Form1::check_no_audio_CheckedChanged() {
    const bool audio = !check_no_audio->isChecked();
    check_uncomp_audio->setEnabled(audio);
    check_mp3_audio->setEnabled(audio);
    check_audio_48k->setEnabled(audio);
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
    if (m_offload->inProgress()) {
        m_offload->stop();
        return;
    }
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
    if (check_offload->isChecked()) {
        offloadThenRun(settings);
        return;
    }
    const CheckedJobs checked = jobsOfCheckedRows();
    m_run->start(checked.jobs, checked.rows, settings);
}

QStringList Form1::offloadDestinations() const {
    QStringList destinations;
    for (const QLineEdit* field : {textBox_offload_to, textBox_offload_to2}) {
        if (const QString folder = field->text().trimmed(); !folder.isEmpty()) {
            destinations << QDir::cleanPath(QDir::current().absoluteFilePath(folder));
        }
    }
    return destinations;
}

QString Form1::offloadProblem(QString* card) const {
    if (offloadDestinations().isEmpty()) {
        return QStringLiteral("Copy the card first: name a folder to copy it to.");
    }
    QStringList cards;
    for (const QPersistentModelIndex& row : MP4ListBox->checkedRows()) {
        const QString folder = CheckListBox::recordingOf(row).addedFolder;
        if (!cards.contains(folder)) {
            cards << folder;
        }
    }
    if (cards.size() != 1 || cards.constFirst().isEmpty()) {
        return QStringLiteral("Copy the card first takes the checked files of one added folder, "
                              "the card.");
    }
    *card = cards.constFirst();
    return CardOffload::problemWith({*card, offloadDestinations(), {}});
}

// Run's button stops the offload as it stops a run.
void Form1::offloadThenRun(const RunSettings& settings) {
    QString card;
    if (const QString problem = offloadProblem(&card); !problem.isEmpty()) {
        tabControl1->setCurrentWidget(tabPage4);
        m_dialogs.showMessage(this, problem, QMessageBox::Warning);
        return;
    }
    m_settingsAfterOffload = settings;
    m_offloadedCard = card;
    button_run->setText(QStringLiteral("Stop"));
    logNote(QStringLiteral("Copying %1 to %2")
                .arg(card, offloadDestinations().join(QStringLiteral(", "))));
    m_offload->start({card, offloadDestinations(), {}});
}

void Form1::onOffloadFinished(const CardOffload::Result& result) {
    button_run->setText(QStringLiteral("Run"));
    QStringList lines = result.problems;
    for (const CardOffload::Destination& destination : result.destinations) {
        if (!destination.generationPath.isEmpty()) {
            lines << QStringLiteral("Sealed %1").arg(destination.generationPath);
        }
    }
    lines << OffloadRun::summary(result);
    logNote(lines.join(QLatin1Char('\n')));
    if (!result.succeeded()) {
        m_dialogs.showMessage(this,
                              result.stopped
                                  ? QStringLiteral("The copy of the card was stopped; nothing was "
                                                   "converted.")
                                  : QStringLiteral("The card could not be copied whole and proven; "
                                                   "nothing was converted (see the log)."),
                              QMessageBox::Warning);
        return;
    }
    const QString roll = result.destinations.constFirst().rollFolder;
    const CheckedJobs checked = jobsOfCheckedRows(m_offloadedCard, roll);
    m_run->start(checked.jobs, checked.rows, m_settingsAfterOffload);
}

// All checked paths at once, so the engine sees every output of the run; each job names its
// path's position, which is its row even where two rows hold the same path.
Form1::CheckedJobs Form1::jobsOfCheckedRows(const QString& card, const QString& rollFolder) const {
    const QList<QPersistentModelIndex> rows = MP4ListBox->checkedRows();
    QList<InputFile> inputs;
    for (const QPersistentModelIndex& row : rows) {
        inputs << CheckListBox::recordingOf(row);
    }
    JobOptions options = readOptions();
    if (!rollFolder.isEmpty()) {
        inputs = OffloadRun::inputsInRoll(inputs, card, rollFolder);
        if (options.outputDirectory.isEmpty()) {
            options.outputDirectory = CardOffload::preparedFolderOf(rollFolder);
            prepareOutputDirectory(options.outputDirectory);
        }
    }
    CheckedJobs checked;
    checked.jobs = CreateArgsList(inputs, options);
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
    options.pcmAt48kHz = check_audio_48k->isChecked();
    options.editorTarget = EditorTargetChoice::picked(combo_target).id;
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
