#pragma once

#include <QMetaType>
#include <QString>

namespace Reelprep {

// SucceededWithWarnings: ffmpeg exited 0 and the output passed its check, but ffmpeg reported
// damage in the input (decode errors), or the output could not be checked in time.
enum class JobOutcome { Succeeded, SucceededWithWarnings, Failed, Skipped, Stopped };

// What became of one job; reported by the runner once per job, in table order.
struct JobResult {
    int index = -1;
    JobOutcome outcome = JobOutcome::Failed;
    QString reason{}; // empty on plain success; the warning for SucceededWithWarnings
    // What the output cannot carry of its input ("Note: ... does not keep this clip's
    // timecode ..."): not a failure, said beside the outcome; empty when it keeps everything.
    QString lostNote{};
};

} // namespace Reelprep

Q_DECLARE_METATYPE(Reelprep::JobResult)
