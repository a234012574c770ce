#include "JobTable.h"

#include "CubeLut.h"
#include "EditorTarget.h"
#include "JoinedInput.h"
#include "OutputClaims.h"
#include "OutputNames.h"
#include "OutputPlacement.h"
#include "SubDirectoryName.h"
#include "VideoOption.h"
#include "cameras/CardRecordings.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace Reelprep {

namespace {

QStringList optionWords(const QString& option) {
    return option.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// What a job reads: the input and the parts joined to it, or the camera's proxies of them
// copied in their place, and the parts' lengths where probed.
struct Reading {
    QStringList parts;
    QStringList cameraProxies{};
    QList<double> partSeconds{};
};

// The LUT's filter goes first in the picture's filters, in the one -vf ffmpeg reads (a second
// -vf would replace the first); `from` is where the options begin, past the input's words.
void addLook(QStringList& arguments, qsizetype from, const QString& lut) {
    const QString look = CubeLut::filterFor(lut);
    const qsizetype filters = arguments.indexOf(QStringLiteral("-vf"), from);
    if (filters >= 0 && filters + 1 < arguments.size()) {
        arguments[filters + 1] = look + QLatin1Char(',') + arguments.at(filters + 1);
    } else {
        arguments << QStringLiteral("-vf") << look;
    }
}

// What ffmpeg reads, the options word by word, the look of an encoded proxy, the clip's tags,
// the output last.
QStringList assembledArguments(const Job& job) {
    // The proxies' own lengths are not the parts': ffmpeg reads them from the files.
    QStringList arguments = job.cameraProxies.isEmpty()
                                ? JoinedInput::arguments(job.parts(), job.partSeconds)
                                : JoinedInput::arguments(job.cameraProxies);
    const qsizetype options = arguments.size();
    arguments << optionWords(job.videoOption) << optionWords(job.audioOption);
    if (!job.lookLut.isEmpty() && job.format != nullptr && !job.format->copiesStream()) {
        addLook(arguments, options, job.lookLut);
    }
    arguments << job.tagArguments << job.output;
    return arguments;
}

// Assembles both forms of the command from the same pieces.
Job makeJob(JobKind kind, const Reading& reading, const QString& videoOption,
            const QString& audioOption, const QString& output, bool keepsAudio) {
    Job job;
    job.kind = kind;
    job.input = reading.parts.value(0);
    job.laterParts = reading.parts.mid(1);
    job.cameraProxies = reading.cameraProxies;
    job.partSeconds = reading.partSeconds;
    job.output = output;
    job.videoOption = videoOption;
    job.audioOption = audioOption;
    job.keepsAudio = keepsAudio;
    job.arguments = assembledArguments(job);
    return job;
}

// The look is for proxies whose picture is encoded: a stream copy has none to give it, but
// keeps the choice for the proxy made in its place (withoutCameraProxy).
Job withLook(Job job, const QString& lut) {
    if (lut.isEmpty() || job.format == nullptr) {
        return job;
    }
    job.lookLut = lut;
    job.arguments = assembledArguments(job);
    return job;
}

// The PCM sound resampled to 48 kHz, where the job keeps its sound and its format writes PCM.
Job withPcmAt48kHz(Job job, bool wanted) {
    if (!wanted || !job.keepsAudio || job.format == nullptr ||
        job.format->audio != AudioCodec::PcmAsSource) {
        return job;
    }
    job.pcmAt48kHz = true;
    job.audioOption = audio_options[AudioPcm48kHz];
    job.arguments = assembledArguments(job);
    return job;
}

// The sidecar the listing found, else the one its camera writes beside a clip given on its own.
QString sidecarOf(const InputFile& input) {
    if (!input.sidecar.isEmpty()) {
        return input.sidecar;
    }
    return CardRecordings::group({input.path}, false).constFirst().sidecar;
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

// With no format picked, the kind's first format still gives the container and the audio.
const OutputFormat& containerOf(JobKind kind, const OutputFormat* format) {
    return format != nullptr ? *format : defaultOutputFormat(kind);
}

// With no format picked, ffmpeg gets no video option.
Job makeFormatJob(JobKind kind, const OutputFormat* format, const Reading& reading,
                  const QString& output, bool noAudio) {
    const OutputFormat& container = containerOf(kind, format);
    Job job =
        makeJob(kind, reading, format != nullptr ? videoOptionFor(*format, MediaInfo{}) : QString(),
                audioOption(container.audio, noAudio), output, !noAudio);
    job.format = format;
    return job;
}

// Why a missing folder could not be made, without making it: the nearest existing folder above
// it (its parent, one level only) must be a folder one may write in.
std::error_code uncreatable(const std::filesystem::path& folderPath, bool withParents) {
    std::error_code ignored;
    if (std::filesystem::exists(folderPath, ignored)) {
        return {};
    }
    std::filesystem::path existing = folderPath.parent_path();
    while (withParents && !std::filesystem::exists(existing, ignored) &&
           existing.has_relative_path()) {
        existing = existing.parent_path();
    }
    if (!std::filesystem::is_directory(existing, ignored)) {
        return std::make_error_code(std::filesystem::exists(existing, ignored)
                                        ? std::errc::not_a_directory
                                        : std::errc::no_such_file_or_directory);
    }
    if (::access(existing.c_str(), W_OK | X_OK) != 0) {
        return {errno, std::generic_category()};
    }
    return {};
}

// Creates the folder if it is missing, one level or, under an output folder, with its parents;
// returns why it cannot, or nothing. With `make` false it only tells whether it could.
QString ensureFolder(const QString& folder, bool withParents, bool make) {
    const std::filesystem::path folderPath(QFile::encodeName(folder).toStdString());
    std::error_code error;
    if (!make) {
        error = uncreatable(folderPath, withParents);
    } else if (withParents) {
        std::filesystem::create_directories(folderPath, error);
    } else {
        std::filesystem::create_directory(folderPath, error);
    }
    std::error_code ignored;
    if (!error && (std::filesystem::is_directory(folderPath, ignored) ||
                   (!make && !std::filesystem::exists(folderPath, ignored)))) {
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

// Where the outputs of one table go: beside each input, or under an output folder, whose
// folders are made as the jobs need them.
struct Placement {
    QString outputDirectory;
    bool makeFolders = true;
    FolderResults folders;

    // The input as if it stood where its outputs go, for the name rules.
    QString placed(const InputFile& input) const {
        if (outputDirectory.isEmpty()) {
            return input.path;
        }
        return outputFolderFor(input, outputDirectory) + QLatin1Char('/') +
               QFileInfo(input.path).fileName();
    }
    // A part of a recording, placed as its first part would be.
    QString placed(const InputFile& recording, const QString& part) const {
        InputFile asFile(part, recording.addedFolder);
        return placed(asFile);
    }

    // Makes the job's folder when it is a sub-folder or under the output folder.
    Job withFolder(Job job, bool inSubDirectory) {
        const bool underOutputDirectory = !outputDirectory.isEmpty();
        if (!job.setupError.isEmpty() || (!inSubDirectory && !underOutputDirectory)) {
            return job;
        }
        const QString folder = QFileInfo(job.output).path();
        auto known = folders.constFind(folder);
        if (known == folders.cend()) {
            known = folders.insert(folder, ensureFolder(folder, underOutputDirectory, makeFolders));
        }
        job.setupError = *known;
        return job;
    }
};

// The proxy the camera recorded of each part the job reads, copied in their place; where it
// recorded none, the format's stand-in made from the parts, with a note saying so.
Job cameraProxyJob(const OutputFormat& format, const InputFile& recording, qsizetype part,
                   const QString& output, bool noAudio) {
    const QStringList parts = QStringList{recording.path} + recording.laterParts;
    const QStringList read = part == 0 ? parts : QStringList{parts.at(part)};
    if (recording.cameraProxies.size() != parts.size()) {
        Job job = makeFormatJob(JobKind::LQ, findOutputFormat(format.cameraProxyFallback), {read},
                                output, noAudio);
        job.setupNote = QStringLiteral("Note: the camera recorded no proxy of \"%1\": %2 is "
                                       "made instead.")
                            .arg(read.first(), job.format->label);
        return job;
    }
    const QStringList proxies =
        part == 0 ? recording.cameraProxies : QStringList{recording.cameraProxies.at(part)};
    return makeFormatJob(JobKind::LQ, &format, {read, proxies}, output, noAudio);
}

// Why the recording's parts cannot be given to ffmpeg as one input, or empty.
QString unjoinable(const InputFile& recording) {
    for (const QString& part : recording.laterParts.isEmpty()
                                   ? QStringList()
                                   : QStringList{recording.path} + recording.laterParts) {
        if (QString why = JoinedInput::unlistable(part); !why.isEmpty()) {
            return why;
        }
    }
    return {};
}

// Each part of the recording as a file of its own, with its camera's proxy.
QList<InputFile> partsApart(const InputFile& recording) {
    const QStringList parts = QStringList{recording.path} + recording.laterParts;
    QList<InputFile> apart;
    for (qsizetype index = 0; index < parts.size(); ++index) {
        InputFile part(parts.at(index), recording.addedFolder);
        if (recording.cameraProxies.size() == parts.size()) {
            part.cameraProxies = {recording.cameraProxies.at(index)};
        }
        part.sidecar = index == 0 ? recording.sidecar : QString();
        apart << part;
    }
    return apart;
}

Job withSubDirectory(Job job, const SubDirectoryChoice& choice, Placement& placement) {
    if (choice.wanted && !choice.problem.isEmpty()) {
        job.setupError = choice.problem;
    }
    return placement.withFolder(job, choice.wanted);
}

} // namespace

QList<Job> CreateArgsList(const QStringList& checkedPaths, const JobOptions& options) {
    return CreateArgsList(inputFilesOnTheirOwn(checkedPaths), options);
}

QList<Job> CreateArgsList(const QList<InputFile>& inputs, const JobOptions& options) {
    const SubDirectoryChoice hq(options.subDirectoryHQ, options.subDirectoryNameHQ,
                                QStringLiteral("The HQ sub-folder name"));
    const SubDirectoryChoice lq(options.lqInSubDirectory(), options.subDirectoryNameLQ,
                                QStringLiteral("The LQ sub-folder name"));
    const OutputFormat& copy =
        containerOf(JobKind::Plain, pickedFormat(JobKind::Plain, options.formatCopy));
    const OutputFormat* hqFormat = pickedFormat(JobKind::HQ, options.formatHQ);
    const OutputFormat* lqFormat = pickedFormat(JobKind::LQ, options.formatLQ);
    const QString& hqExtension = containerOf(JobKind::HQ, hqFormat).extension;
    const QString& lqExtension = containerOf(JobKind::LQ, lqFormat).extension;
    const auto lqName = [&](const QString& placed) {
        return options.proxyNamedAsClip
                   ? BuildProxyOutfileName(placed, lq.withSlash, lqExtension)
                   : BuildLQOutfileName(placed, lq.wanted, lq.withSlash, lqExtension);
    };

    const EditorTarget* target = findEditorTarget(options.editorTarget);
    QList<Job> jobs;
    Placement placement{options.outputDirectory, options.makeFolders, {}};
    OutputClaims claims;
    const auto add = [&](Job job, int inputIndex) {
        job.inputIndex = inputIndex;
        if (job.setupError.isEmpty()) {
            job.setupError = claims.claim(job.input, job.output);
        }
        jobs << job;
    };
    const auto addRecording = [&](const InputFile& recording, int index, const QString& note) {
        const QStringList parts = QStringList{recording.path} + recording.laterParts;
        // The first part's jobs join every part; each later part's stand by for the case where
        // the engine finds it does not continue the parts before it.
        for (qsizetype part = 0; part < parts.size(); ++part) {
            const QString placed = placement.placed(recording, parts.at(part));
            const QStringList read = part == 0 ? parts : QStringList{parts.at(part)};
            const QString sidecar =
                sidecarOf(part == 0 ? recording : InputFile(parts.at(part), recording.addedFolder));
            const auto make = [&](JobKind kind, const OutputFormat* format, const QString& output) {
                Job job = kind == JobKind::LQ && format != nullptr && format->readsCameraProxy()
                              ? cameraProxyJob(*format, recording, part, output, options.noAudio)
                              : makeFormatJob(kind, format, {read}, output, options.noAudio);
                if (parts.size() > 1) {
                    job.recordingParts = parts;
                }
                if (!options.outputDirectory.isEmpty()) {
                    job.placedIn = QFileInfo(placed).path();
                }
                if (!note.isEmpty()) {
                    job.setupNote = note;
                }
                job.sidecar = sidecar;
                job.target = target;
                return withPcmAt48kHz(job, options.pcmAt48kHz);
            };
            if (options.generateCopy) {
                add(placement.withFolder(
                        make(JobKind::Plain, &copy,
                             BuildOutfileName(placed, copy.extension, copy.plainNameTag)),
                        false),
                    index);
            }
            if (options.generateHQ) {
                const QString output =
                    BuildHQOutfileName(placed, hq.wanted, hq.withSlash, hqExtension);
                add(withSubDirectory(make(JobKind::HQ, hqFormat, output), hq, placement), index);
            }
            if (options.generateLQ) {
                add(withSubDirectory(
                        withLook(make(JobKind::LQ, lqFormat, lqName(placed)), options.lqLut), lq,
                        placement),
                    index);
            }
        }
    };
    for (int index = 0; index < inputs.size(); ++index) {
        const QString why = unjoinable(inputs.at(index));
        if (why.isEmpty()) {
            addRecording(inputs.at(index), index, {});
            continue;
        }
        for (const InputFile& part : partsApart(inputs.at(index))) {
            addRecording(part, index,
                         QStringLiteral("Note: %1; each part is prepared on its own.").arg(why));
        }
    }
    return jobs;
}

qsizetype sameInputJobs(const QList<Job>& jobs, qsizetype first) {
    qsizetype end = first + 1;
    // A copy of the camera's proxy reads other files than its clip's jobs.
    const QStringList read = jobs.at(first).readParts();
    while (end < jobs.size() && jobs.at(end).readParts() == read &&
           jobs.at(end).inputIndex == jobs.at(first).inputIndex) {
        ++end;
    }
    return end - first;
}

QString sharedArgumentLine(const QList<Job>& jobs) {
    QString line = jobs.first().inputLine();
    for (const Job& job : jobs) {
        line += job.commandLine().mid(job.inputLine().size());
    }
    return line;
}

namespace {

Job rebuilt(const Job& job, const QStringList& laterParts, const QList<double>& partSeconds,
            const QString& videoOption, const QString& audioOption) {
    Job changed = job;
    changed.laterParts = laterParts;
    changed.partSeconds = partSeconds;
    // A copy of the camera's proxies reads as many of them as it reads parts.
    if (!job.cameraProxies.isEmpty()) {
        changed.cameraProxies = job.cameraProxies.mid(0, laterParts.size() + 1);
    }
    changed.videoOption = videoOption;
    changed.audioOption = audioOption;
    changed.arguments = assembledArguments(changed);
    return changed;
}

} // namespace

Job withOptions(const Job& job, const QString& videoOption, const QString& audioOption) {
    return rebuilt(job, job.laterParts, job.partSeconds, videoOption, audioOption);
}

Job withParts(const Job& job, const QStringList& laterParts, const QList<double>& partSeconds) {
    return rebuilt(job, laterParts, partSeconds, job.videoOption, job.audioOption);
}

Job withoutCameraProxy(const Job& job, const QString& why) {
    const OutputFormat* fallback = findOutputFormat(job.format->cameraProxyFallback);
    Job made = makeFormatJob(job.kind, fallback, {job.parts(), {}, job.partSeconds}, job.output,
                             !job.keepsAudio);
    made.recordingParts = job.recordingParts;
    made.placedIn = job.placedIn;
    made.inputIndex = job.inputIndex;
    made.setupError = job.setupError;
    made.sidecar = job.sidecar;
    made.target = job.target;
    made = withPcmAt48kHz(made, job.pcmAt48kHz);
    made.setupNote =
        QStringLiteral("Note: the camera's proxy \"%1\" is not used: %2; %3 is made instead.")
            .arg(job.cameraProxies.value(0), why, fallback->label);
    return withLook(made, job.lookLut);
}

} // namespace Reelprep
