#pragma once

#include "Job.h"
#include "MediaInfo.h"

#include <QHash>
#include <QString>
#include <functional>

namespace Reelprep {

// The disk space the jobs under way still need. A job whose output fits holds its estimate
// (DiskGuard) until release(), so that jobs running at once are not let through on the same
// free space; what ffmpeg has written of it so far no longer counts as held. One per run, on
// the runner's thread.
class DiskSpaceLedger {
public:
    using FreeBytes = std::function<qint64(const QString& folder)>;

    // `freeBytes` may be empty: nothing is then refused.
    explicit DiskSpaceLedger(FreeBytes freeBytes);

    // Why the job's output would not fit beside the outputs held, or empty: the space is then
    // held for it.
    QString reserve(const Job& job, const MediaInfo& input);
    // For a job that holds its space already and is written in segments, whose parts lie
    // beside the output until they are joined: holds the output's size once more where the
    // disk has it, and tells whether it fits (a job with no estimate always does).
    bool reserveSegmentParts(const Job& job, const MediaInfo& input);
    // The file ffmpeg writes the job's output to, whose size is counted against the hold.
    void writesTo(const Job& job, const QString& writtenPath);
    void release(const Job& job);
    void clear() { m_holds.clear(); }

private:
    qint64 heldBytes(const QString& folder) const;

    FreeBytes m_freeBytes;
    struct Hold {
        QString fileSystem; // its root folder
        qint64 bytes = 0;
        QString writtenPath;
    };
    QHash<QString, Hold> m_holds; // by output
};

} // namespace Reelprep
