#pragma once

#include "CheckSettings.h"
#include "DiskSpaceLedger.h"
#include "FrameCheck.h"
#include "InputProbeCache.h"
#include "Job.h"
#include "MediaInfo.h"
#include "MediaProbe.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Reelprep {

// The checks around each job that ask the prober (the probe helper, else ffprobe). Before the
// job: probe the input (once per run, InputProbeCache), every part of a recording the camera
// split, and join only the parts that agree (PartsAgreement), fit the job to it (SourceFit), refuse
// a job whose output would not fit on the disk (DiskSpaceLedger). After ffmpeg exited 0: check the
// written file against the input (OutputCheck), and with verifyFrames decode it (FrameCheck).
// One per run, on
// the runner's thread; never blocks: each answer comes through a callback, from the event loop
// or, when the input was probed before, at once. Probes each input once per run, and says once
// per run when the probe helper was given up for ffprobe, and when ffprobe cannot be started.
class JobChecks {
public:
    // `ffmpeg`: how the thorough check's decodes are started and stopped.
    JobChecks(const CheckSettings& settings, FfmpegSettings ffmpeg);
    ~JobChecks();
    JobChecks(const JobChecks&) = delete;
    JobChecks& operator=(const JobChecks&) = delete;

    struct Preparation {
        Job job;           // the job to run, fitted to its input
        QStringList notes; // lines for the log
        QString lostNote;  // what the output cannot carry of the input (SourceFit)
        QString refusal;   // why the job must not start, or empty
        // A job that stands by for a later part of a recording (Job::standsBy) whose part is
        // joined: where its part went; it is done without running. Empty for any other.
        QString joinedInto{};
        // The input as probed; not readable where it could not be probed.
        MediaInfo input{};
    };
    using PreparationDone = std::function<void(const Preparation&)>;
    void prepare(const Job& job, PreparationDone done);
    // Starts probing an input that a later job will need, so that its prepare() need not wait.
    void probeAhead(const QString& input);

    struct Verdict {
        QString problem;      // the file is not a whole conversion: fail the job, remove the file
        QString warning;      // the file could not be checked
        QStringList notes;    // lines for the log
        bool checked = false; // the prober read the file: no problem means it passed
        QByteArray frameHashes{}; // the output's per-frame hashes, to keep (keepFrameHashes)

        // Whether an output of a shared ffmpeg that failed is kept: only when its check read
        // it and found it whole; unchecked, it is converted again on its own.
        bool keepsOutputOfFailedShare() const { return checked && problem.isEmpty(); }
    };
    struct Written {
        QString path; // where ffmpeg wrote the job's output (the temporary name)
        // The file must also count as many frames as the input (see OutputExpectations), for
        // an output of an ffmpeg that did not finish well.
        bool wholeFramesRequired = false;
        // The source's per-frame hashes, written by the ffmpeg that wrote the output; empty:
        // the thorough check decodes the source itself where it needs them.
        QString sourceHashes{};
        // The frames ffmpeg said it wrote of the output's picture; nothing where it did not.
        std::optional<qint64> framesWritten{};
    };
    void verify(const Job& job, const Written& written, std::function<void(const Verdict&)> done);

    // A prepared job holds the disk space its output needs until release(); what is written to
    // `writtenPath` (its partial file) counts against that hold.
    void countWritten(const Job& job, const QString& writtenPath) {
        m_diskSpace.writesTo(job, writtenPath);
    }
    void release(const Job& job) { m_diskSpace.release(job); }
    // DiskSpaceLedger::reserveSegmentParts.
    bool reserveSegmentParts(const Job& job, const MediaInfo& input) {
        return m_diskSpace.reserveSegmentParts(job, input);
    }
    // Writes a verdict's frame hashes beside the output it was given under its final name
    // (OUTPUT.framemd5), replacing a file there only when `replace`; returns the log's note.
    static QString keepFrameHashes(const QByteArray& hashes, const QString& output, bool replace);
    // Starts the prober that checks written files now, beside ffmpeg, so that the first check
    // need not wait for it to load.
    void startOutputProber();

    // The job's input as probed: a joined recording's parts as one (PartsAgreement::joinedInfo);
    // an empty MediaInfo when it was not probed.
    MediaInfo inputInfo(const Job& job) const;

    // Kills the ffprobes that look at inputs; no prepare() answers after this. Checks of
    // written files go on: such a job is judged by its result.
    void cancelInputChecks();
    // Kills every running ffprobe and thorough check; no callback comes after this.
    void cancel();

private:
    void probe(MediaProbe& prober, const QString& path, MediaProbe::Done done);
    void probeInput(const QString& path, MediaProbe::Done done);
    using PartsDone = std::function<void(const QList<MediaProbe::Result>&)>;
    void probeParts(const QStringList& parts, PartsDone done);
    // A job as the agreement of its recording's parts leaves it: joined, or standing by.
    struct Joining {
        Job job;
        MediaProbe::Result input; // the parts it joins as one
        QStringList notes;
        QString joinedInto; // see Preparation
    };
    Joining joining(const Job& job, const QList<MediaProbe::Result>& parts);
    void prepareJoined(const Joining& joining, const PreparationDone& done);
    Preparation preparedCameraProxy(const Joining& joining,
                                    const QList<MediaProbe::Result>& proxies);
    bool firstToFindProbeMissing(const MediaProbe::Result& probed);
    QStringList helperGivenUpNote();
    Preparation prepared(const Job& job, const MediaProbe::Result& input);
    Verdict verdict(const Job& job, const MediaProbe::Result& output, const Written& written);
    void checkFrames(const Job& job, const Written& written, const MediaInfo& output,
                     const Verdict& verdict, std::function<void(const Verdict&)> done);
    void forgetFrameCheck(FrameCheck* check);

    CheckSettings m_settings;
    FfmpegSettings m_ffmpegSettings;
    MediaProbe m_inputProbe;
    MediaProbe m_outputProbe;
    bool m_probeUsable;
    bool m_missingReported; // the log has said that ffprobe cannot be started, or need not
    bool m_helperGivenUpReported = false;
    InputProbeCache m_inputs;
    QHash<QString, MediaInfo> m_joinedInputs; // by the parts, joined with a line break
    DiskSpaceLedger m_diskSpace;
    std::vector<std::unique_ptr<FrameCheck>> m_frameChecks;
};

} // namespace Reelprep
