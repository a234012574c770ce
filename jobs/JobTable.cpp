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

// An unknown or missing codec selection adds no video option at all.
QString hqVideoOption(int codecIndex) {
    switch (codecIndex) {
    case 0:
        return video_options[VideoHuffYUV];
    case 1:
        return video_options[VideoFFVHuff];
    default:
        return {};
    }
}

QString lqVideoOption(int codecIndex) {
    return codecIndex == 0 ? video_options[VideoMpeg1] : QString();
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
    const QString& plainAudio =
        options.noAudio ? audio_options[AudioNone] : audio_options[AudioPcm];
    const QString& lqAudio = options.noAudio ? audio_options[AudioNone] : audio_options[AudioMp2];
    const SubDirectoryChoice hq(options.subDirectoryHQ, options.subDirectoryNameHQ,
                                QStringLiteral("The HQ sub-folder name"));
    const SubDirectoryChoice lq(options.subDirectoryLQ, options.subDirectoryNameLQ,
                                QStringLiteral("The LQ sub-folder name"));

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
            add(makeJob(JobKind::Plain, input, video_options[VideoCopy], plainAudio,
                        BuildOutfileName(input)),
                index);
        }
        if (options.generateHQ) {
            add(withSubDirectory(makeJob(JobKind::HQ, input, hqVideoOption(options.codecHQIndex),
                                         plainAudio,
                                         BuildHQOutfileName(input, hq.wanted, hq.withSlash)),
                                 hq, folders),
                index);
        }
        if (options.generateLQ) {
            add(withSubDirectory(makeJob(JobKind::LQ, input, lqVideoOption(options.codecLQIndex),
                                         lqAudio,
                                         BuildLQOutfileName(input, lq.wanted, lq.withSlash)),
                                 lq, folders),
                index);
        }
    }
    return jobs;
}

Job withOutputFrameRate(const Job& job, const QString& rate) {
    Job changed = makeJob(job.kind, job.input, job.videoOption + QStringLiteral(" -r ") + rate,
                          job.audioOption, job.output);
    changed.inputIndex = job.inputIndex;
    changed.setupError = job.setupError;
    return changed;
}

} // namespace Reelprep
