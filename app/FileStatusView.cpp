#include "FileStatusView.h"

#include "CheckListBox.h"

#include <QFileInfo>
#include <QListWidget>
#include <QStyle>

namespace Reelprep {

namespace {

// Standard icons, so that nothing needs shipping and they match the desktop's theme.
QStyle::StandardPixmap standardPixmapOf(JobStatus::State state) {
    switch (state) {
    case JobStatus::State::Queued:
        return QStyle::SP_ArrowRight;
    case JobStatus::State::Running:
        return QStyle::SP_MediaPlay;
    case JobStatus::State::Done:
        return QStyle::SP_DialogApplyButton;
    case JobStatus::State::DoneWithWarnings:
        return QStyle::SP_MessageBoxWarning;
    case JobStatus::State::Failed:
        return QStyle::SP_MessageBoxCritical;
    case JobStatus::State::Skipped:
        return QStyle::SP_MediaSkipForward;
    case JobStatus::State::Stopped:
        return QStyle::SP_MediaStop;
    }
    return QStyle::SP_MessageBoxQuestion;
}

// The first of the jobs' notes, without its "Note: ", which the mark's words say already.
QString firstNote(const QList<JobStatus>& statuses) {
    for (const JobStatus& status : statuses) {
        if (!status.lostNote.isEmpty()) {
            static const QString Said = QStringLiteral("Note: ");
            return status.lostNote.startsWith(Said) ? status.lostNote.sliced(Said.size())
                                                    : status.lostNote;
        }
    }
    return {};
}

} // namespace

void FileStatusView::start(const QList<Job>& jobs, const QList<QPersistentModelIndex>& jobRows) {
    m_icons.clear(); // a run takes the style's icons as they are now
    m_noteIcon = QIcon();
    m_rows = jobRows;
    m_outputNames.clear();
    for (const Job& job : jobs) {
        m_outputNames << QFileInfo(job.output).fileName();
    }
    m_statuses = QList<JobStatus>(jobs.size());
    for (int index = 0; index < m_statuses.size(); ++index) {
        showRow(index);
    }
}

void FileStatusView::jobStarted(int index) {
    set(index, {JobStatus::State::Running, -1, {}});
}

void FileStatusView::jobProgress(int index, double fraction) {
    set(index, {JobStatus::State::Running, JobRunner::wholePercent(fraction), {}});
}

void FileStatusView::jobFinished(const JobResult& result) {
    set(result.index, JobStatus::finished(result));
}

void FileStatusView::runFinished() {
    for (int index = 0; index < m_statuses.size(); ++index) {
        const JobStatus::State state = m_statuses.at(index).state;
        if (state == JobStatus::State::Queued || state == JobStatus::State::Running) {
            set(index, {JobStatus::State::Stopped, -1,
                        QStringLiteral("the run ended before this job was done")});
        }
    }
}

void FileStatusView::set(int index, const JobStatus& status) {
    if (index < 0 || index >= m_statuses.size()) {
        return;
    }
    m_statuses[index] = status;
    showRow(index);
}

// The row of the job at `index`, from all of that row's jobs.
void FileStatusView::showRow(int index) {
    const QPersistentModelIndex& row = m_rows.at(index);
    QListWidgetItem* item = row.isValid() ? m_list->itemFromIndex(row) : nullptr;
    if (!item) {
        return;
    }
    int first = index;
    while (first > 0 && m_rows.at(first - 1) == row) {
        --first;
    }
    int last = index;
    while (last + 1 < m_rows.size() && m_rows.at(last + 1) == row) {
        ++last;
    }
    const QList<JobStatus> statuses = m_statuses.mid(first, last - first + 1);
    const JobStatus worst = JobStatus::worstOf(statuses);
    QString tip = worst.description();
    if (statuses.size() > 1) {
        for (int job = first; job <= last; ++job) {
            tip +=
                QStringLiteral("\n%1: %2").arg(m_outputNames.at(job), m_statuses.at(job).brief());
        }
    }
    // Each note names its output, so the row's tip needs no more to say whose it is.
    for (const JobStatus& status : statuses) {
        if (!status.lostNote.isEmpty()) {
            tip += QLatin1Char('\n') + status.lostNote;
        }
    }
    const QString note = firstNote(statuses);
    const bool doneWithNote = !note.isEmpty() && (worst.state == JobStatus::State::Done ||
                                                  worst.state == JobStatus::State::Skipped);
    item->setIcon(doneWithNote ? noteIcon() : iconOf(worst.state));
    item->setData(CheckListBox::MarkRole,
                  doneWithNote ? QStringLiteral("Done with a note: ") + note : worst.description());
    const QString recording = item->data(CheckListBox::RecordingTipRole).toString();
    item->setToolTip(recording.isEmpty() ? tip : recording + QLatin1Char('\n') + tip);
}

QIcon FileStatusView::noteIcon() {
    if (m_noteIcon.isNull()) {
        m_noteIcon =
            m_list->style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, m_list);
    }
    return m_noteIcon;
}

QIcon FileStatusView::iconOf(JobStatus::State state) {
    auto [entry, added] = m_icons.try_emplace(state);
    if (added) {
        entry->second = m_list->style()->standardIcon(standardPixmapOf(state), nullptr, m_list);
    }
    return entry->second;
}

} // namespace Reelprep
