#include "JobChecks.h"

#include "JobTable.h"
#include "OutputCheck.h"
#include "OutputFormat.h"
#include "PartsAgreement.h"
#include "SonySidecar.h"
#include "SourceFit.h"
#include "VideoOption.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <memory>
#include <utility>

namespace Reelprep {

namespace {

const QString NotInstalledNote = QStringLiteral(
    "Note: ffprobe could not be started, so in this run outputs are not checked and free disk "
    "space and frame rates are not looked at. It comes with ffmpeg (Debian: apt-get install "
    "ffmpeg).");

QString timeoutText(const QString& prober, std::chrono::milliseconds timeout) {
    return QStringLiteral("%1 did not answer within %2 s")
        .arg(prober)
        .arg(double(timeout.count()) / 1000.0);
}

// Checks turned off stay off, helper or not.
QString probeHelperFor(const CheckSettings& settings) {
    return settings.ffprobeProgram.isEmpty() ? QString() : settings.probeHelperProgram;
}

OutputExpectations expectationsOf(const Job& job, const MediaInfo& input,
                                  const JobChecks::Written& written) {
    const bool wholeFramesRequired = written.wholeFramesRequired;
    OutputExpectations expected;
    expected.framesWritten = written.framesWritten.value_or(-1);
    const double indexedSeconds = input.framesIndexed ? input.frameSeconds : 0.0;
    // A copy's frames are its input's; they are counted only where a whole file must be shown.
    expected.wholeFramesRequired = wholeFramesRequired;
    expected.videoSeconds = wholeFramesRequired ? indexedSeconds : 0.0;
    expected.pictureSeconds = input.pictureSeconds;
    expected.audio = outputHasAudio(job, input);
    expected.audioTracks = audioTracksKept(job, input);
    if (job.format == nullptr) {
        return expected;
    }
    expected.videoCodec = job.format->copiesStream() ? input.videoCodec : job.format->writtenCodec;
    if (job.format->copiesStream() && input.framesIndexed) {
        expected.framesCopied = input.frameCount;
    }
    if (!job.format->copiesStream()) {
        const FrameSize shown = displayedFrame(input);
        expected.upright = true;
        expected.shownWidth = shown.width;
        expected.shownHeight = shown.height;
        expected.videoSeconds = indexedSeconds;
    }
    return expected;
}

} // namespace

JobChecks::JobChecks(const CheckSettings& settings, FfmpegSettings ffmpeg)
    : m_settings(settings), m_ffmpegSettings(std::move(ffmpeg)),
      m_inputProbe(settings.ffprobeProgram, settings.probeTimeout, probeHelperFor(settings)),
      m_outputProbe(settings.ffprobeProgram, settings.probeTimeout, probeHelperFor(settings)),
      m_probeUsable(!settings.ffprobeProgram.isEmpty()), m_missingReported(!m_probeUsable),
      m_diskSpace(settings.freeBytes) {}

JobChecks::~JobChecks() = default;

void JobChecks::prepare(const Job& job, PreparationDone done) {
    if (job.recordingParts.size() > 1) {
        probeParts(job.recordingParts,
                   [this, job, done = std::move(done)](const QList<MediaProbe::Result>& parts) {
                       prepareJoined(joining(job, parts), done);
                   });
        return;
    }
    probeInput(job.input, [this, job, done = std::move(done)](const MediaProbe::Result& input) {
        prepareJoined({job, input, {}, {}}, done);
    });
}

void JobChecks::probeAhead(const QString& input) {
    probeInput(input, [](const MediaProbe::Result&) {});
}

void JobChecks::verify(const Job& job, const Written& written,
                       std::function<void(const Verdict&)> done) {
    probe(m_outputProbe, written.path,
          [this, job, written, done = std::move(done)](const MediaProbe::Result& output) {
              Verdict judged = verdict(job, output, written);
              judged.notes = helperGivenUpNote();
              if (!m_settings.verifyFrames || !judged.problem.isEmpty()) {
                  done(judged);
                  return;
              }
              checkFrames(job, written, output.info, judged, done);
          });
}

// After the usual check passed: the thorough one, its problem and notes added to the verdict.
void JobChecks::checkFrames(const Job& job, const Written& written, const MediaInfo& output,
                            const Verdict& verdict, std::function<void(const Verdict&)> done) {
    auto& check = m_frameChecks.emplace_back(std::make_unique<FrameCheck>(m_ffmpegSettings));
    FrameCheck* started = check.get();
    started->start(
        {job, written.path, inputInfo(job), output, written.sourceHashes,
         m_settings.keepFrameHashes},
        [this, started, verdict, done = std::move(done)](const FrameCheck::Outcome& outcome) {
            Verdict judged = verdict;
            judged.problem = outcome.problem;
            judged.notes << outcome.notes;
            judged.frameHashes = outcome.hashes;
            forgetFrameCheck(started);
            done(judged);
        });
}

void JobChecks::forgetFrameCheck(FrameCheck* check) {
    const auto found = std::find_if(m_frameChecks.begin(), m_frameChecks.end(),
                                    [check](const auto& held) { return held.get() == check; });
    if (found != m_frameChecks.end()) {
        found->release()->deleteLater();
        m_frameChecks.erase(found);
    }
}

void JobChecks::cancelInputChecks() {
    m_inputProbe.cancelAll();
    m_inputs.dropWaiters();
}

void JobChecks::cancel() {
    cancelInputChecks();
    m_outputProbe.cancelAll();
    m_frameChecks.clear();
    m_diskSpace.clear();
}

JobChecks::Preparation JobChecks::prepared(const Job& job, const MediaProbe::Result& input) {
    Preparation preparation{job, helperGivenUpNote(), {}, {}};
    if (!job.setupNote.isEmpty()) {
        preparation.notes << job.setupNote;
    }
    if (firstToFindProbeMissing(input)) {
        preparation.notes << NotInstalledNote;
    }
    if (input.status == MediaProbe::Status::TimedOut) {
        preparation.notes << QStringLiteral("Note: %1 about the input; free disk space and frame "
                                            "rate are not checked for this job.")
                                 .arg(timeoutText(input.prober, m_settings.probeTimeout));
    }
    if (input.status != MediaProbe::Status::Answered || !input.info.readable) {
        return preparation;
    }
    preparation.input = input.info;
    const SourceFit fit = SourceFit::of(
        job, input.info, job.sidecar.isEmpty() ? CameraSidecar{} : SonySidecar::read(job.sidecar));
    preparation.job = fit.job;
    preparation.notes << fit.notes;
    preparation.lostNote = fit.lostNote;
    preparation.refusal = fit.refusal;
    if (preparation.refusal.isEmpty()) {
        preparation.refusal = m_diskSpace.reserve(fit.job, input.info);
    }
    return preparation;
}

JobChecks::Verdict JobChecks::verdict(const Job& job, const MediaProbe::Result& output,
                                      const Written& written) {
    switch (output.status) {
    case MediaProbe::Status::Answered: {
        const MediaInfo input = inputInfo(job);
        return {
            outputProblem(output.info, output.prober, input, expectationsOf(job, input, written)),
            {},
            {},
            true};
    }
    case MediaProbe::Status::TimedOut:
        return {{},
                QStringLiteral("the output was not checked: ") +
                    timeoutText(output.prober, m_settings.probeTimeout),
                {}};
    case MediaProbe::Status::NotInstalled:
        break;
    }
    const QString missing =
        QStringLiteral("the output was not checked: ffprobe could not be started");
    return {{}, firstToFindProbeMissing(output) ? missing : QString(), {}};
}

namespace {

QString partsKey(const QStringList& parts) {
    return parts.join(QLatin1Char('\n'));
}

JobChecks::Preparation withNotes(JobChecks::Preparation preparation, const QStringList& notes) {
    preparation.notes = notes + preparation.notes;
    return preparation;
}

QList<MediaInfo> infosOf(const QList<MediaProbe::Result>& parts) {
    QList<MediaInfo> infos;
    for (const MediaProbe::Result& part : parts) {
        infos << part.info;
    }
    return infos;
}

} // namespace

MediaInfo JobChecks::inputInfo(const Job& job) const {
    const QStringList read = job.readParts();
    return read.size() < 2 ? m_inputs.info(read.first()) : m_joinedInputs.value(partsKey(read));
}

// Every part probed (each once per run, as any input), answered together in their order.
void JobChecks::probeParts(const QStringList& parts, PartsDone done) {
    struct Gathering {
        QList<MediaProbe::Result> results;
        qsizetype missing = 0;
        PartsDone done;
    };
    auto gathering = std::make_shared<Gathering>();
    gathering->results.resize(parts.size());
    gathering->missing = parts.size();
    gathering->done = std::move(done);
    for (qsizetype index = 0; index < parts.size(); ++index) {
        probeInput(parts.at(index), [gathering, index](const MediaProbe::Result& result) {
            gathering->results[index] = result;
            if (--gathering->missing == 0) {
                gathering->done(gathering->results);
            }
        });
    }
}

// The parts that agree are joined; a job of a later part runs only when its part is not.
JobChecks::Joining JobChecks::joining(const Job& job, const QList<MediaProbe::Result>& parts) {
    const bool allAnswered = std::all_of(parts.begin(), parts.end(), [](const auto& part) {
        return part.status == MediaProbe::Status::Answered;
    });
    // Unprobed, the parts are joined as their names say; ffmpeg and the check judge the rest.
    const PartsAgreement agreement =
        allAnswered ? PartsAgreement::of(infosOf(parts)) : PartsAgreement{parts.size(), {}};
    const QStringList& names = job.recordingParts;
    const qsizetype position = names.indexOf(job.input);
    Joining joining{job, parts.value(position), {}, {}};
    if (agreement.joined < names.size()) {
        joining.notes << QStringLiteral("Note: \"%1\" is not joined to the recording of \"%2\": "
                                        "%3; it and the parts after it are prepared on their own.")
                             .arg(names.at(agreement.joined), names.first(), agreement.why);
    }
    if (position > 0) {
        if (position < agreement.joined) {
            joining.joinedInto =
                QStringLiteral("not written, its part being joined into the recording of \"%1\"")
                    .arg(names.first());
        }
        return joining;
    }
    QList<double> seconds;
    for (qsizetype index = 0; allAnswered && index < agreement.joined; ++index) {
        seconds << parts.at(index).info.durationSeconds;
    }
    joining.job = withParts(job, names.mid(1, agreement.joined - 1), seconds);
    if (allAnswered && agreement.joined > 1) {
        joining.input.info = PartsAgreement::joinedInfo(infosOf(parts.mid(0, agreement.joined)));
        m_joinedInputs.insert(partsKey(joining.job.parts()), joining.input.info);
    }
    return joining;
}

// The joined job fitted to its input, or to the camera's proxies it copies where they match.
void JobChecks::prepareJoined(const Joining& joining, const PreparationDone& done) {
    if (!joining.joinedInto.isEmpty()) {
        Preparation skipped{joining.job, joining.notes, {}, {}};
        skipped.joinedInto = joining.joinedInto;
        done(skipped);
        return;
    }
    if (joining.job.cameraProxies.isEmpty()) {
        done(withNotes(prepared(joining.job, joining.input), joining.notes));
        return;
    }
    probeParts(joining.job.cameraProxies,
               [this, joining, done](const QList<MediaProbe::Result>& proxies) {
                   done(withNotes(preparedCameraProxy(joining, proxies), joining.notes));
               });
}

// The camera's proxy is copied when it shows its clip: the same rate, and as long within a
// frame; else the format's stand-in is made from the clip.
JobChecks::Preparation JobChecks::preparedCameraProxy(const Joining& joining,
                                                      const QList<MediaProbe::Result>& proxies) {
    const bool allAnswered = std::all_of(proxies.begin(), proxies.end(), [](const auto& proxy) {
        return proxy.status == MediaProbe::Status::Answered;
    });
    if (!allAnswered || joining.input.status != MediaProbe::Status::Answered) {
        return prepared(joining.job, proxies.value(0));
    }
    MediaProbe::Result proxy = proxies.first();
    if (proxies.size() > 1) {
        proxy.info = PartsAgreement::joinedInfo(infosOf(proxies));
        m_joinedInputs.insert(partsKey(joining.job.cameraProxies), proxy.info);
    }
    if (const QString why = PartsAgreement::proxyMismatch(joining.input.info, proxy.info);
        !why.isEmpty()) {
        const Job made = withoutCameraProxy(joining.job, why);
        Preparation preparation = prepared(made, joining.input);
        preparation.notes.prepend(made.setupNote);
        return preparation;
    }
    return prepared(joining.job, proxy);
}

bool JobChecks::firstToFindProbeMissing(const MediaProbe::Result& probed) {
    return probed.status == MediaProbe::Status::NotInstalled &&
           !std::exchange(m_missingReported, true);
}

// Once per run, in the first job's block after either prober gave up its helper: the two find a
// helper that cannot run each on its own.
QStringList JobChecks::helperGivenUpNote() {
    QString failure = m_inputProbe.helperFailure();
    if (failure.isEmpty()) {
        failure = m_outputProbe.helperFailure();
    }
    if (failure.isEmpty() || std::exchange(m_helperGivenUpReported, true)) {
        return {};
    }
    return {QStringLiteral("Note: the probe helper %1; ffprobe stands in for it in this run.")
                .arg(failure)};
}

void JobChecks::probe(MediaProbe& prober, const QString& path, MediaProbe::Done done) {
    if (!m_probeUsable) {
        done({MediaProbe::Status::NotInstalled, {}, {}});
        return;
    }
    prober.start(path, [this, done = std::move(done)](const MediaProbe::Result& result) {
        if (result.status == MediaProbe::Status::NotInstalled) {
            m_probeUsable = false;
        }
        done(result);
    });
}

void JobChecks::probeInput(const QString& path, MediaProbe::Done done) {
    if (m_inputs.await(path, std::move(done))) {
        probe(m_inputProbe, path,
              [this, path](const MediaProbe::Result& result) { m_inputs.answer(path, result); });
    }
}

void JobChecks::startOutputProber() {
    if (m_probeUsable) {
        m_outputProbe.startAhead();
    }
}

QString JobChecks::keepFrameHashes(const QByteArray& hashes, const QString& output, bool replace) {
    const QString path = output + QStringLiteral(".framemd5");
    if (!replace && QFileInfo::exists(path)) {
        return QStringLiteral("Note: the frame hashes were not kept: \"%1\" exists and is left "
                              "as it is.")
            .arg(path);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(hashes) != hashes.size() || !file.commit()) {
        return QStringLiteral("Note: the frame hashes could not be kept in \"%1\": %2")
            .arg(path, file.errorString());
    }
    return QStringLiteral("Note: the output's frame hashes are kept in \"%1\".").arg(path);
}

} // namespace Reelprep
