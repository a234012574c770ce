#pragma once

#include "Job.h"
#include "MediaInfo.h"
#include "MediaProbe.h"
#include "RunSettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Reelprep {

// The checks around each job that ask the prober (the probe helper, else ffprobe). Before the
// job: probe the input, fit the job to it (SourceFit), refuse a job whose output would not fit
// on the disk. After ffmpeg exited 0: check the written file against the input. One per run, on
// the runner's thread; never blocks: each answer comes through a callback, from the event loop
// or, when the input was probed before, at once. Probes each input once per run, and says once
// per run when the probe helper was given up for ffprobe, and when ffprobe cannot be started.
class JobChecks {
public:
    explicit JobChecks(const RunSettings& settings);

    struct Preparation {
        Job job;           // the job to run, fitted to its input
        QStringList notes; // lines for the log
        QString lostNote;  // what the output cannot carry of the input (SourceFit)
        QString refusal;   // why the job must not start, or empty
    };
    void prepare(const Job& job, std::function<void(const Preparation&)> done);
    // Starts probing an input that a later job will need, so that its prepare() need not wait.
    void probeAhead(const QString& input);

    struct Verdict {
        QString problem;   // the file is not a whole conversion: fail the job, remove the file
        QString warning;   // the file could not be checked
        QStringList notes; // lines for the log
    };
    // `writtenPath` is where ffmpeg wrote the job's output (the temporary name).
    // `wholeFramesRequired`: the file must also count as many frames as the input (see
    // OutputExpectations), for an output of an ffmpeg that did not finish well.
    void verify(const Job& job, const QString& writtenPath, bool wholeFramesRequired,
                std::function<void(const Verdict&)> done);

    // A prepared job holds the disk space its output needs (its estimate) until release(), so
    // that jobs running at once are not let through on the same free space. writesTo() names
    // the file ffmpeg writes, whose size so far is no longer counted as held; it also readies
    // the prober that will check that file, so the check need not wait for it to start.
    void writesTo(const Job& job, const QString& writtenPath);
    void release(const Job& job);

    // Kills the ffprobes that look at inputs; no prepare() answers after this. Checks of
    // written files go on: such a job is judged by its result.
    void cancelInputChecks();
    // Kills every running ffprobe; no callback comes after this.
    void cancel();

private:
    // What one probe gave; `info` only when it answered.
    struct Probed {
        MediaProbe::Status status = MediaProbe::Status::NotInstalled;
        std::optional<MediaInfo> info;
        QString prober;
    };
    using ProbeDone = std::function<void(const Probed&)>;

    void probe(MediaProbe& prober, const QString& path, ProbeDone done);
    void probeInput(const QString& path, ProbeDone done);
    void onInputProbed(const QString& path, const Probed& probed);
    bool firstToFindProbeMissing(const Probed& probed);
    QStringList helperGivenUpNote();
    Preparation prepared(const Job& job, const Probed& input);
    Verdict verdict(const Job& job, const Probed& output, bool wholeFramesRequired);
    QString diskSpaceRefusal(const Job& job, const MediaInfo& input);
    qint64 heldBytes(const QString& folder) const;

    RunSettings m_settings;
    MediaProbe m_inputProbe;
    MediaProbe m_outputProbe;
    bool m_probeUsable;
    bool m_missingReported; // the log has said that ffprobe cannot be started, or need not
    bool m_helperGivenUpReported = false;
    QHash<QString, MediaInfo> m_inputs;
    QHash<QString, QList<ProbeDone>> m_inputWaiters; // inputs being probed, and who waits
    struct Hold {
        QString fileSystem; // its root folder
        qint64 bytes = 0;
        QString writtenPath;
    };
    QHash<QString, Hold> m_holds; // by output
};

} // namespace Reelprep
