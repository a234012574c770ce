#pragma once

#include "Job.h"
#include "MediaInfo.h"
#include "MediaProbe.h"
#include "RunSettings.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Reelprep {

// The checks around each job that ask ffprobe. Before the job: probe the input, give an LQ job
// a frame rate MPEG-1 can carry, refuse a job whose output would not fit on the disk. After
// ffmpeg exited 0: check the written file against the input. One per run, on the runner's
// thread; blocks while ffprobe runs (see MediaProbe). Remembers each input's probe, and says
// once per run when ffprobe cannot be started.
class JobChecks {
public:
    JobChecks(const RunSettings& settings, std::function<bool()> cancelled);

    struct Preparation {
        Job job;           // the job to run: the given one, or with " -r 25"/" -r 30" for LQ
        QStringList notes; // lines for the log
        QString refusal;   // why the job must not start, or empty
        bool cancelled = false;
    };
    Preparation prepare(const Job& job);

    struct Verdict {
        QString problem; // the file is not a whole conversion: fail the job, remove the file
        QString warning; // the file could not be checked
        bool cancelled = false;
    };
    // `writtenPath` is where ffmpeg wrote the job's output (the temporary name).
    Verdict verify(const Job& job, const QString& writtenPath);

private:
    // What one ffprobe call gave; `info` only when it answered.
    struct Probed {
        MediaProbe::Status status = MediaProbe::Status::NotInstalled;
        std::optional<MediaInfo> info;
        bool justFoundMissing = false; // the first call that found ffprobe missing
    };

    Probed probe(const QString& path);
    Probed probeInput(const QString& path);
    static Job withMpeg1FrameRate(const Job& job, const MediaInfo& input, QStringList& notes);
    QString diskSpaceRefusal(const Job& job, const MediaInfo& input) const;

    RunSettings m_settings;
    MediaProbe m_probe;
    bool m_probeUsable;
    QHash<QString, MediaInfo> m_inputs;
};

} // namespace Reelprep
