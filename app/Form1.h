#pragma once

#include "CardOffload.h"
#include "ControlAnchors.h"
#include "FolderListing.h"
#include "Form1Controls.h"
#include "Job.h"
#include "JobOptions.h"
#include "SubFolderRelisting.h"
#include "engine/RunSettings.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace Reelprep {

class FolderWalker;
class OffloadRun;
class RollCheckView;
class RunController;
class SubDirectoryField;
class UserDialogs;
class WindowSettings;

// The main window: the list of MP4 files, the output options, Run and the log. Run reads the
// controls into the engine's options and hands the jobs to a RunController. Files come in by
// Add, by Enter in the folder field, or by dropping folders and MP4 files on the list; Delete
// or the row's menu removes a row when no run is in progress. Folders are listed off the
// window's thread (with their sub-folders when "Include sub-folders" is ticked; ticking it
// later adds the sub-folders' clips of the folders already added) and their rows come in the
// order they were added.
// Asks the user only through `dialogs`; remembers its options, last folder and geometry in
// `settings`, saved when the window closes; both must outlive the window. Closing during a run
// asks first.
class Form1 : public QWidget, private Form1Controls {
    Q_OBJECT

public:
    Form1(UserDialogs& dialogs, WindowSettings& settings, QWidget* parent = nullptr);

    // Adds folders and MP4 files as dropping them would (relative paths from the current
    // folder); `reelprep PATH...` opens the window with them.
    void addPaths(const QStringList& paths);

    // Ends a run as Stop does (ffmpeg ended, its partial file removed), then closes the window,
    // without a question or an end message. For the session ending or the process being told
    // to terminate.
    void closeWithoutAsking();

signals:
    // The window has accepted a close.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InitializeComponent();
    void connectHandlers();
    void rememberOptions();

    void Form1_ShowFolderDialog();
    void select_all_CheckedChanged();
    void button_clear_Click();
    void button_run_Click();
    void check_no_audio_CheckedChanged();
    void check_gen_LQ_CheckedChanged();
    void combo_codec_HQ_SelectedIndexChanged();
    void combo_codec_LQ_SelectedIndexChanged();
    void button_output_dir_Click();
    void button_lq_lut_Click();
    void MP4ListBox_UrlsDropped(const QList<QUrl>& urls);
    void MP4ListBox_DeletePressed();
    void textBox_mp4_dir_ReturnPressed();
    void check_subfolders_CheckedChanged();

    void addFolder(const QString& folder);
    void onFolderListed(const QString& folder, const QList<InputFile>& recordings,
                        const QStringList& problems);
    FolderListing::Options listingOptions() const;
    // Why the ticked sub-folder options or the output folder cannot be used; empty when they
    // can.
    QString optionProblems() const;
    QString outputDirectory() const;
    QString lutProblem() const;
    QString lqLut() const;
    // The jobs of the checked rows, and beside each job the row it comes from.
    struct CheckedJobs {
        QList<Job> jobs;
        QList<QPersistentModelIndex> rows;
    };
    // With `rollFolder`, the checked rows of `card` as copied into that roll, converted into
    // the roll's prepared folder unless an output folder is named.
    CheckedJobs jobsOfCheckedRows(const QString& card = {}, const QString& rollFolder = {}) const;
    // "Copy the card first, to": the card is offloaded, then its copy converted.
    void offloadThenRun(const RunSettings& settings);
    void onOffloadFinished(const CardOffload::Result& result);
    // The one card the checked rows come from (in `card`), or why there is none to offload.
    QString offloadProblem(QString* card) const;
    QStringList offloadDestinations() const;
    JobOptions readOptions() const;
    void reportUnlistableFolder();
    void logNote(const QString& text);

    QString DirPath;
    QStringList DirFileListing; // the first part of each recording

    UserDialogs& m_dialogs;
    WindowSettings& m_settings;
    FolderWalker* m_walker = nullptr;              // a child of the window
    RollCheckView* m_rollCheck = nullptr;          // a child of the window
    SubDirectoryField* m_subDirectoryHQ = nullptr; // children of the window
    SubDirectoryField* m_subDirectoryLQ = nullptr;
    ControlAnchors m_anchors;
    RunController* m_run = nullptr; // a child of the window
    SubFolderRelisting m_relisting;
    OffloadRun* m_offload = nullptr; // a child of the window
    // What Run was clicked with, kept while the card is offloaded.
    RunSettings m_settingsAfterOffload;
    QString m_offloadedCard;
    // The description labels' designed sizes; a longer text makes them taller, and narrower
    // by the scroll bar it brings.
    QSize m_descriptionSizeHQ;
    QSize m_descriptionSizeLQ;
};

} // namespace Reelprep
