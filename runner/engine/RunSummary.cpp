#include "RunSummary.h"

#include <QStringList>

namespace Reelprep {

namespace {

// "1 done with warnings, 1 failed, 2 skipped (output exists)", or empty when nothing went wrong.
QString problems(const RunSummary& summary) {
    QStringList parts;
    if (summary.succeededWithWarnings > 0) {
        parts << QStringLiteral("%1 done with warnings").arg(summary.succeededWithWarnings);
    }
    if (summary.failed > 0) {
        parts << QStringLiteral("%1 failed").arg(summary.failed);
    }
    if (summary.skipped > 0) {
        parts << QStringLiteral("%1 skipped (output exists)").arg(summary.skipped);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

void RunSummary::count(JobOutcome outcome) {
    switch (outcome) {
    case JobOutcome::Succeeded:
        ++succeeded;
        break;
    case JobOutcome::SucceededWithWarnings:
        ++succeededWithWarnings;
        break;
    case JobOutcome::Failed:
        ++failed;
        break;
    case JobOutcome::Skipped:
        ++skipped;
        break;
    case JobOutcome::Stopped:
        stopped = true;
        break;
    }
}

QString RunSummary::endMessage(const QString& detailsIn) const {
    if (!fatalError.isEmpty()) {
        return QStringLiteral("Conversions could not run: %1").arg(fatalError);
    }
    const QString details = problems(*this);
    if (stopped) {
        const QString message = QStringLiteral("Conversions were stopped after %1 of %2 jobs.")
                                    .arg(doneJobs())
                                    .arg(jobCount);
        return details.isEmpty() ? message
                                 : message + QStringLiteral(" Of those: ") + details + '.';
    }
    if (details.isEmpty()) {
        return QStringLiteral("Conversions are done!");
    }
    return QStringLiteral("Conversions are done! Of %1 jobs: %2. See ").arg(jobCount).arg(details) +
           detailsIn + QStringLiteral(" for details.");
}

} // namespace Reelprep
