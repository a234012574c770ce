#pragma once

#include "JobResult.h"

#include <QMetaType>
#include <QString>

namespace Reelprep {

// Counts of one run: kept by the runner and reported once when the run ends, and kept the
// same way by a front end that shows them as jobs finish.
struct RunSummary {
    int jobCount = 0;
    int succeeded = 0;
    int failed = 0;
    int skipped = 0;
    bool stopped = false;
    // Why the run could not go on (ffmpeg could not be started); empty otherwise.
    QString fatalError;
    // Succeeded, but ffmpeg reported damage in the input or the output could not be checked.
    int succeededWithWarnings = 0;

    // Adds one finished job. A stopped job is not a done one: it marks the run as stopped.
    void count(JobOutcome outcome);
    int doneJobs() const { return succeeded + succeededWithWarnings + failed + skipped; }
    bool allSucceeded() const { return succeeded == jobCount && fatalError.isEmpty() && !stopped; }
    // "Conversions are done!" when every job succeeded without warnings; otherwise says what
    // went wrong and where its details are (`detailsIn`: "the log", "the lines above").
    QString endMessage(const QString& detailsIn = QStringLiteral("the log")) const;
};

} // namespace Reelprep

Q_DECLARE_METATYPE(Reelprep::RunSummary)
