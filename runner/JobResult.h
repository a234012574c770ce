#pragma once

#include <QMetaType>
#include <QString>

namespace Reelprep {

enum class JobOutcome { Succeeded, Failed, Skipped, Stopped };

// What became of one job; reported by the runner once per job, in table order.
struct JobResult {
    int index = -1;
    JobOutcome outcome = JobOutcome::Failed;
    QString reason; // empty on success
};

} // namespace Reelprep

Q_DECLARE_METATYPE(Reelprep::JobResult)
