#include "JobStatus.h"

#include <algorithm>
#include <array>

namespace Reelprep {

namespace {

QString stateName(JobStatus::State state) {
    switch (state) {
    case JobStatus::State::Queued:
        return QStringLiteral("Queued");
    case JobStatus::State::Running:
        return QStringLiteral("Running");
    case JobStatus::State::Done:
        return QStringLiteral("Done");
    case JobStatus::State::DoneWithWarnings:
        return QStringLiteral("Done with warnings");
    case JobStatus::State::Failed:
        return QStringLiteral("Failed");
    case JobStatus::State::Skipped:
        return QStringLiteral("Skipped (output exists)");
    case JobStatus::State::Stopped:
        return QStringLiteral("Stopped");
    }
    return {};
}

JobStatus::State stateOf(JobOutcome outcome) {
    switch (outcome) {
    case JobOutcome::Succeeded:
        return JobStatus::State::Done;
    case JobOutcome::SucceededWithWarnings:
        return JobStatus::State::DoneWithWarnings;
    case JobOutcome::Failed:
        return JobStatus::State::Failed;
    case JobOutcome::Skipped:
        return JobStatus::State::Skipped;
    case JobOutcome::Stopped:
        return JobStatus::State::Stopped;
    }
    return JobStatus::State::Failed;
}

} // namespace

JobStatus JobStatus::finished(const JobResult& result) {
    return {stateOf(result.outcome), -1, result.reason, result.lostNote};
}

int JobStatus::severity(State state) {
    // From the least to the most telling.
    constexpr std::array<State, 7> Ranking = {
        State::Done,    State::Skipped, State::Queued, State::Running, State::DoneWithWarnings,
        State::Stopped, State::Failed};
    return int(std::find(Ranking.cbegin(), Ranking.cend(), state) - Ranking.cbegin());
}

JobStatus JobStatus::worstOf(const QList<JobStatus>& statuses) {
    return *std::max_element(statuses.cbegin(), statuses.cend(),
                             [](const JobStatus& a, const JobStatus& b) {
                                 return severity(a.state) < severity(b.state);
                             });
}

QString JobStatus::description() const {
    QString text = stateName(state);
    if (state == State::Running && percent >= 0) {
        text += QStringLiteral(": %1%").arg(percent);
    } else if (state != State::Done && !reason.isEmpty()) {
        text += QStringLiteral(": ") + reason;
    }
    return text;
}

QString JobStatus::brief() const {
    QString text = stateName(state).toLower();
    if (state == State::Running && percent >= 0) {
        text += QStringLiteral(", %1%").arg(percent);
    }
    return text;
}

} // namespace Reelprep
