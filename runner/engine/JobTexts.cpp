#include "JobTexts.h"

#include "JoinedInput.h"

namespace Reelprep {

const QString JobTexts::StoppedBeforeStart = QStringLiteral("stopped before ffmpeg was started");
const QString JobTexts::StoppedConverting =
    QStringLiteral("the conversion was stopped; its partial output was removed");
const QString JobTexts::StoppedChecking =
    QStringLiteral("stopped while the output was checked; it was removed");

QString JobTexts::notStarted(const QString& reason) {
    return reason + QStringLiteral("; ffmpeg was not started");
}

QString JobTexts::existsSkipped(const QString& output) {
    return QStringLiteral("\"%1\" exists, skipped; it was left untouched").arg(output);
}

QString JobTexts::appeared(const QString& output) {
    return QStringLiteral("\"%1\" appeared while this job ran, skipped; it was left untouched")
        .arg(output);
}

QString JobTexts::appearedCopyRemoved(const QString& output) {
    return appeared(output) + QStringLiteral(" and this job's copy removed");
}

QString JobTexts::checkFailed(const QString& problem) {
    return QStringLiteral("output check failed: %1; the output was removed").arg(problem);
}

QString JobTexts::anotherRunWriting(const QString& output, const QString& partialFile) {
    return QStringLiteral("another run is writing \"%1\" (into \"%2\"), skipped; this job did "
                          "not convert it")
        .arg(output, partialFile);
}

QString JobTexts::replacedOnceChecked(const QString& output) {
    return QStringLiteral("Note: \"%1\" exists; it is replaced only once the new file is "
                          "complete and checked.")
        .arg(output);
}

QString JobTexts::removedLeftBehind(const QString& partialFile) {
    return QStringLiteral("Note: removed \"%1\", left behind by a conversion that did not "
                          "finish.")
        .arg(partialFile);
}

QString JobTexts::leftAloneUnlockable(const QString& partialFile) {
    return QStringLiteral("Note: left \"%1\" alone: on this file system a lock cannot show "
                          "whether another conversion still writes it; delete it by hand once "
                          "no conversion is running.")
        .arg(partialFile);
}

QString JobTexts::sharedFailedConvertAgain(const QString& failure, const QString& problem) {
    return QStringLiteral("Note: the shared ffmpeg failed (%1), and this output cannot be shown "
                          "whole (%2); it is converted again on its own.")
        .arg(failure, problem);
}

QString JobTexts::inputUnread(const QString& readFailure) {
    return readFailure + QStringLiteral("; its partial output was removed");
}

QString JobTexts::stalled(const QString& failure, const QStringList& inputs) {
    // Any part of a joined recording may be the one that stopped answering.
    return QStringLiteral("%1; its %2 %3 may have stopped answering (a card pulled, a share gone)")
        .arg(failure, inputs.size() > 1 ? QStringLiteral("parts") : QStringLiteral("input"),
             JoinedInput::shown(inputs));
}

QString JobTexts::sharedFailedKept(const QString& failure) {
    return QStringLiteral("Note: the shared ffmpeg failed (%1), but this output was written "
                          "whole and is kept.")
        .arg(failure);
}

QString JobTexts::outcomeNote(JobOutcome outcome, const QString& reason) {
    switch (outcome) {
    case JobOutcome::Succeeded:
        return {};
    case JobOutcome::SucceededWithWarnings:
        return QStringLiteral("DONE WITH WARNINGS: ") + reason;
    case JobOutcome::Failed:
        return QStringLiteral("FAILED: ") + reason;
    case JobOutcome::Skipped:
        return QStringLiteral("SKIPPED: ") + reason;
    case JobOutcome::Stopped:
        return QStringLiteral("STOPPED: ") + reason;
    }
    return {};
}

} // namespace Reelprep
