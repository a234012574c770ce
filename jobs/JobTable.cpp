#include "JobTable.h"

#include "OutputClaims.h"
#include "OutputNames.h"
#include "SubDirectoryName.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <filesystem>
#include <system_error>

namespace Reelprep {

namespace {

const QChar Quote = QLatin1Char('"');

QString quoted(const QString& path) {
    return Quote + path + Quote;
}

QStringList optionWords(const QString& option) {
    return option.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Assembles both forms of the command from the same pieces.
Job makeJob(JobKind kind, const QString& input, const QString& videoOption,
            const QString& audioOption, const QString& output) {
    Job job;
    job.kind = kind;
    job.input = input;
    job.output = output;
    job.videoOption = videoOption;
    job.audioOption = audioOption;
    job.keepsAudio = audioOption != audio_options[AudioNone];
    job.argumentLine = QStringLiteral("-i ") + quoted(input) + videoOption + audioOption +
                       QLatin1Char(' ') + quoted(output);
    job.arguments << QStringLiteral("-i") << input << optionWords(videoOption)
                  << optionWords(audioOption) << output;
    return job;
}

// The picked format of the kind, or nullptr when none is (an unknown id, or one of another
// kind).
const OutputFormat* pickedFormat(JobKind kind, const QString& id) {
    const OutputFormat* format = findOutputFormat(id);
    return format != nullptr && format->kind == kind ? format : nullptr;
}

QString audioOption(AudioCodec codec, bool noAudio) {
    if (noAudio) {
        return audio_options[AudioNone];
    }
    return codec == AudioCodec::Mp2 ? audio_options[AudioMp2] : audio_options[AudioPcm];
}

// With no format picked, ffmpeg gets no video option, and the kind's first format still gives
// the container and the audio.
Job makeFormatJob(JobKind kind, const OutputFormat* format, const QString& input,
                  const QString& output, bool noAudio) {
    const OutputFormat& container = format != nullptr ? *format : defaultOutputFormat(kind);
    Job job = makeJob(kind, input, format != nullptr ? format->videoOption : QString(),
                      audioOption(container.audio, noAudio), output);
    job.format = format;
    return job;
}

// Creates the folder (one level) if it is missing; returns why it cannot, or nothing.
QString ensureFolder(const QString& folder) {
    const std::filesystem::path folderPath(QFile::encodeName(folder).toStdString());
    std::error_code error;
    std::filesystem::create_directory(folderPath, error);
    if (!error && std::filesystem::is_directory(folderPath, error)) {
        return {};
    }
    const QString reason = error ? QString::fromStdString(error.message())
                                 : QStringLiteral("a file of that name is in the way");
    return QStringLiteral("cannot create folder \"%1\": %2").arg(folder, reason);
}

// Each folder is made once per table, and its result reused: thousands of inputs usually
// share one folder, and two file-system calls per job would add up.
using FolderResults = QHash<QString, QString>;

// Where one kind's outputs go. A name that is not a single folder name never reaches the file
// system: its jobs fail with the reason instead of writing elsewhere.
struct SubDirectoryChoice {
    bool wanted = false;
    QString withSlash; // "AVI_HQ/"
    QString problem;

    SubDirectoryChoice(bool subDirectoryWanted, const QString& typedName, const QString& what)
        : wanted(subDirectoryWanted) {
        const SubDirectoryName name = SubDirectoryName::parse(typedName);
        withSlash = name.name() + QLatin1Char('/');
        problem = name.problem(what);
    }
};

Job withSubDirectory(Job job, const SubDirectoryChoice& choice, FolderResults& folders) {
    if (!choice.wanted) {
        return job;
    }
    if (!choice.problem.isEmpty()) {
        job.setupError = choice.problem;
        return job;
    }
    const QString folder = QFileInfo(job.output).path();
    auto known = folders.constFind(folder);
    if (known == folders.cend()) {
        known = folders.insert(folder, ensureFolder(folder));
    }
    job.setupError = *known;
    return job;
}

} // namespace

QList<Job> CreateArgsList(const QStringList& checkedPaths, const JobOptions& options) {
    const SubDirectoryChoice hq(options.subDirectoryHQ, options.subDirectoryNameHQ,
                                QStringLiteral("The HQ sub-folder name"));
    const SubDirectoryChoice lq(options.subDirectoryLQ, options.subDirectoryNameLQ,
                                QStringLiteral("The LQ sub-folder name"));
    const OutputFormat& copy = defaultOutputFormat(JobKind::Plain);
    const OutputFormat* hqFormat = pickedFormat(JobKind::HQ, options.formatHQ);
    const OutputFormat* lqFormat = pickedFormat(JobKind::LQ, options.formatLQ);
    const QString hqExtension = (hqFormat ? *hqFormat : defaultOutputFormat(JobKind::HQ)).extension;
    const QString lqExtension = (lqFormat ? *lqFormat : defaultOutputFormat(JobKind::LQ)).extension;

    QList<Job> jobs;
    FolderResults folders;
    OutputClaims claims;
    const auto add = [&](Job job, int inputIndex) {
        job.inputIndex = inputIndex;
        if (job.setupError.isEmpty()) {
            job.setupError = claims.claim(job.input, job.output);
        }
        jobs << job;
    };
    for (int index = 0; index < checkedPaths.size(); ++index) {
        const QString& input = checkedPaths.at(index);
        if (options.generateCopy) {
            add(makeFormatJob(JobKind::Plain, &copy, input, BuildOutfileName(input),
                              options.noAudio),
                index);
        }
        if (options.generateHQ) {
            const QString output = BuildHQOutfileName(input, hq.wanted, hq.withSlash, hqExtension);
            add(withSubDirectory(
                    makeFormatJob(JobKind::HQ, hqFormat, input, output, options.noAudio), hq,
                    folders),
                index);
        }
        if (options.generateLQ) {
            const QString output = BuildLQOutfileName(input, lq.wanted, lq.withSlash, lqExtension);
            add(withSubDirectory(
                    makeFormatJob(JobKind::LQ, lqFormat, input, output, options.noAudio), lq,
                    folders),
                index);
        }
    }
    return jobs;
}

Job withOptions(const Job& job, const QString& videoOption, const QString& audioOption) {
    Job changed = makeJob(job.kind, job.input, videoOption, audioOption, job.output);
    changed.format = job.format;
    changed.inputIndex = job.inputIndex;
    changed.setupError = job.setupError;
    return changed;
}

} // namespace Reelprep
