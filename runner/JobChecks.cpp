/*
 * Looks at a job's input before the run and at its output after it, both through one ffprobe
 * wrapper. prepare() may change the job's frame rate, refuse it for lack of disk space or add
 * notes; verify() then compares the written file with the input's remembered probe, so it depends
 * on prepare() having run for the same input. An ffprobe that fails to start or answers late never
 * refuses a job: the checks are left out and a message says so.
 */
#include "JobChecks.h"

#include "JobTable.h"
#include "OutputCheck.h"

#include <QFileInfo>

namespace Reelprep {

namespace {

const QString NotInstalledNote = QStringLiteral(
    "Note: ffprobe could not be started, so in this run outputs are not checked and free disk "
    "space and frame rates are not looked at. It comes with ffmpeg (Debian: apt-get install "
    "ffmpeg).");

QString timeoutText(std::chrono::milliseconds timeout) {
    return QStringLiteral("ffprobe did not answer within %1 s")
        .arg(double(timeout.count()) / 1000.0);
}

// Judged by the job's actual arguments: an output made with -an is not expected to have sound,
// whatever the input holds.
bool expectsAudio(const Job& job, const MediaInfo& input) {
    return input.hasAudio && !job.arguments.contains(QStringLiteral("-an"));
}

} // namespace

// An empty program name turns probing off from the start, with no failed start to report.
JobChecks::JobChecks(const RunSettings& settings, std::function<bool()> cancelled)
    : m_settings(settings),
      m_probe(settings.ffprobeProgram, settings.probeTimeout, std::move(cancelled)),
      m_probeUsable(!settings.ffprobeProgram.isEmpty()) {}

JobChecks::Preparation JobChecks::prepare(const Job& job) {
    Preparation preparation{job, {}, {}, false};
    const Probed input = probeInput(job.input);
    if (input.justFoundMissing) {
        preparation.notes << NotInstalledNote;
    }
    if (input.status == MediaProbe::Status::TimedOut) {
        preparation.notes << QStringLiteral("Note: %1 about the input; free disk space and frame "
                                            "rate are not checked for this job.")
                                 .arg(timeoutText(m_settings.probeTimeout));
    }
    preparation.cancelled = input.status == MediaProbe::Status::Cancelled;
    // Without a readable input there is nothing to calculate from, so the job goes on unchanged,
    // carrying the notes and the cancelled flag set above.
    if (!input.info || !input.info->readable) {
        return preparation;
    }
    if (job.kind == JobKind::LQ) {
        preparation.job = withMpeg1FrameRate(job, *input.info, preparation.notes);
    }
    preparation.refusal = diskSpaceRefusal(job, *input.info);
    return preparation;
}

JobChecks::Verdict JobChecks::verify(const Job& job, const QString& writtenPath) {
    const Probed output = probe(writtenPath);
    switch (output.status) {
    case MediaProbe::Status::Answered: {
        // For an input that never got an answer, value() gives a default MediaInfo, and the output
        // is compared with that.
        const MediaInfo input = m_inputs.value(job.input);
        // Dereferenced without a test: an Answered result must always carry its info.
        return {outputProblem(*output.info, input, expectsAudio(job, input)), {}, false};
    }
    case MediaProbe::Status::TimedOut:
        return {{},
                QStringLiteral("the output was not checked: ") +
                    timeoutText(m_settings.probeTimeout),
                false};
    case MediaProbe::Status::Cancelled:
        return {{}, {}, true};
    case MediaProbe::Status::NotInstalled:
        break;
    }
    const QString missing =
        QStringLiteral("the output was not checked: ffprobe could not be started");
    // The message comes once, from the probe that found ffprobe missing; later outputs pass
    // without a word.
    return {{}, output.justFoundMissing ? missing : QString(), false};
}

JobChecks::Probed JobChecks::probe(const QString& path) {
    if (!m_probeUsable) {
        return {};
    }
    const MediaProbe::Result result = m_probe.probe(path);
    if (result.status == MediaProbe::Status::NotInstalled) {
        // Remembered for the rest of this object's life, so later calls return at the top and do
        // not try to start ffprobe again.
        m_probeUsable = false;
        return {result.status, std::nullopt, true};
    }
    if (result.status != MediaProbe::Status::Answered) {
        return {result.status, std::nullopt, false};
    }
    return {result.status, result.info, false};
}

// Several jobs share an input: it is probed once per run.
JobChecks::Probed JobChecks::probeInput(const QString& path) {
    if (const auto known = m_inputs.constFind(path); known != m_inputs.constEnd()) {
        return {MediaProbe::Status::Answered, *known, false};
    }
    Probed probed = probe(path);
    // Only answers are kept, including one that calls the file unreadable. After a timeout or a
    // cancelled probe, the next job with this input asks again.
    if (probed.info) {
        m_inputs.insert(path, *probed.info);
    }
    return probed;
}

Job JobChecks::withMpeg1FrameRate(const Job& job, const MediaInfo& input, QStringList& notes) {
    const QString rate = input.frameRate.mpeg1Substitute();
    if (rate.isEmpty()) {
        return job;
    }
    notes << QStringLiteral("Note: the input runs at %1 fps, which MPEG-1 cannot carry; the LQ "
                            "output gets %2 fps.")
                 .arg(QString::number(input.frameRate.value(), 'g', 6), rate);
    return withOutputFrameRate(job, rate);
}

QString JobChecks::diskSpaceRefusal(const Job& job, const MediaInfo& input) const {
    const qint64 estimate = estimateOutputBytes(job, input);
    // An unknown estimate has to stop here, as the margin alone would otherwise demand 64 MiB. The
    // check is also skipped when the settings hold no function for the free space.
    if (estimate <= 0 || !m_settings.freeBytes) {
        return {};
    }
    const qint64 required = requiredBytes(estimate);
    return diskSpaceProblem(required, m_settings.freeBytes(QFileInfo(job.output).path()));
}

} // namespace Reelprep
