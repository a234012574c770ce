#pragma once

#include "Job.h"
#include "JobStatus.h"
#include "engine/JobRunner.h"

#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <map>

class QListWidget;

namespace Reelprep {

// Shows in the file list how a run's jobs fare: each row the run takes up gets an icon, a mark
// (CheckListBox::MarkRole: a word, a running job's percent, the first words of why) and a
// tooltip for the worst of its jobs (JobStatus::severity), and its text stays the path. A row
// whose jobs are done but one of them cannot carry all of its input (a note) is marked done
// with a note, apart from plain done. Jobs
// know their row by index, not by path, since a folder added twice lists the same path twice;
// a row removed meanwhile is simply no longer shown. Rows outside the run keep what an earlier
// run showed. Window's thread only.
class FileStatusView {
public:
    explicit FileStatusView(QListWidget* list) : m_list(list) {}

    // Every job queued; `jobRows` holds the row of each job, jobs of one row next to each other.
    void start(const QList<Job>& jobs, const QList<QPersistentModelIndex>& jobRows);
    void jobStarted(int index);
    void jobProgress(int index, double fraction);
    void jobFinished(const JobResult& result);
    // Jobs the run never finished (it was stopped, or ffmpeg could not be started) are stopped.
    void runFinished();

private:
    void set(int index, const JobStatus& status);
    void showRow(int index);
    QIcon iconOf(JobStatus::State state);
    QIcon noteIcon();

    QListWidget* m_list;
    QList<QPersistentModelIndex> m_rows;
    QList<QString> m_outputNames;
    QList<JobStatus> m_statuses;
    // One icon per state, shared by every row in it: the style makes a new icon with pixmaps of
    // its own on each call, which a long run's rows would otherwise each keep.
    std::map<JobStatus::State, QIcon> m_icons;
    QIcon m_noteIcon;
};

} // namespace Reelprep
