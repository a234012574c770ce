// What ffprobe or the probe helper answers about a file, read by MediaProbe::parse and then
// used as the runner uses it (JobChecks): each job of every format fitted to it (SourceFit),
// its output's size estimated for the disk guard, and the file judged as an output. Whatever
// the answer says, nothing may overflow, a size is never below nothing, and a readable file with
// video passes as a copy of itself.
#include "FuzzCheck.h"
#include "JobTable.h"
#include "SourceFit.h"
#include "checks/DiskGuard.h"
#include "checks/MediaProbe.h"
#include "checks/OutputCheck.h"

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

using namespace Reelprep;

namespace {

// One job per output format, with audio and without.
QList<Job> jobsOfEveryFormat() {
    QList<Job> jobs;
    for (const bool noAudio : {false, true}) {
        for (const OutputFormat& format : outputFormats()) {
            JobOptions options;
            options.noAudio = noAudio;
            options.generateCopy = format.kind == JobKind::Plain;
            options.generateHQ = format.kind == JobKind::HQ;
            options.generateLQ = format.kind == JobKind::LQ;
            (format.kind == JobKind::LQ ? options.formatLQ : options.formatHQ) = format.id;
            jobs << CreateArgsList(QStringList{QStringLiteral("/fuzz/clip.mp4")}, options);
        }
    }
    return jobs;
}

void prepare(const Job& job, const MediaInfo& input) {
    const SourceFit fit = SourceFit::of(job, input);
    const qint64 estimate = estimateOutputBytes(fit.job, input);
    fuzzCheck(estimate >= 0, "a size estimate of no less than nothing");
    if (estimate > 0) {
        const qint64 required = requiredBytes(estimate);
        fuzzCheck(required > estimate, "room to spare on top of the estimate");
        diskSpaceProblem(required, 0);
    }
}

void judgeAsItsOwnCopy(const MediaInfo& file) {
    OutputExpectations expected;
    expected.audio = file.hasAudio;
    expected.videoCodec = file.videoCodec;
    expected.audioTracks = int(file.audioTracks.size());
    const QString problem = outputProblem(file, QStringLiteral("ffprobe"), file, expected);
    fuzzCheck(!file.readable || !file.hasVideo || problem.isEmpty(),
              "a readable file with video passes as a copy of itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QList<Job> Jobs = jobsOfEveryFormat();
    const MediaInfo info =
        MediaProbe::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const Job& job : Jobs) {
        prepare(job, info);
    }
    judgeAsItsOwnCopy(info);
    return 0;
}
