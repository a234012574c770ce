#pragma once

#include "JobResult.h"

#include <QString>
#include <QStringList>

namespace Reelprep {

// What a job says in the log and in its result, in one place: the reasons a job settles with
// and the notes of its block. Pure string work, any thread.
class JobTexts {
public:
    static const QString StoppedBeforeStart;
    static const QString StoppedConverting;
    static const QString StoppedChecking;

    static QString notStarted(const QString& reason);
    static QString existsSkipped(const QString& output);
    // Another run of the same job (another window, another host of a job list) may put its
    // output in place while this one is under way: without overwriting, that file stays.
    static QString appeared(const QString& output);
    static QString appearedCopyRemoved(const QString& output);
    static QString checkFailed(const QString& problem);
    // Another run (another window, a watch, another line of a job list) holds this output's
    // partial file: it is converting it now, and this job does not do it twice.
    static QString anotherRunWriting(const QString& output, const QString& partialFile);

    static QString replacedOnceChecked(const QString& output);
    static QString removedLeftBehind(const QString& partialFile);
    static QString leftAloneUnlockable(const QString& partialFile);
    static QString sharedFailedConvertAgain(const QString& failure, const QString& problem);
    static QString sharedFailedKept(const QString& failure);
    static QString inputUnread(const QString& readFailure);
    // `inputs`: what ffmpeg read, the parts of a joined recording one by one.
    static QString stalled(const QString& failure, const QStringList& inputs);

    // The block's last line before the separator: the outcome in capitals and the reason;
    // empty for a plain success.
    static QString outcomeNote(JobOutcome outcome, const QString& reason);
};

} // namespace Reelprep
