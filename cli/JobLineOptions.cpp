#include "JobLineOptions.h"

#include "OptionTable.h"

namespace Reelprep {

namespace {

// A folder as an option's value: a name that ends in a line break (a card's folder may) gets
// a "/" after it, since a job line can carry any character but a last line break.
QString folderValue(const QString& folder) {
    return folder.endsWith(QLatin1Char('\n')) ? folder + QLatin1Char('/') : folder;
}

// The options that pick the job's output: its format, sub-folder and name.
QStringList outputOptions(const Job& job, const JobOptions& jobs, const OptionTable& o) {
    QStringList result;
    switch (job.kind) {
    case JobKind::Plain:
        result << OptionTable::written(o.copy.option, jobs.formatCopy);
        break;
    case JobKind::HQ:
        result << OptionTable::written(o.hq.option, jobs.formatHQ);
        if (jobs.subDirectoryHQ) {
            result << OptionTable::written(o.hqSubdir.option, jobs.subDirectoryNameHQ);
        }
        break;
    case JobKind::LQ:
        result << OptionTable::written(o.lq.option, jobs.formatLQ);
        if (jobs.lqInSubDirectory()) {
            result << OptionTable::written(o.lqSubdir.option, jobs.subDirectoryNameLQ);
        }
        if (jobs.proxyNamedAsClip) {
            result << OptionTable::written(o.lqName, OptionTable::NamedAsClip);
        } else if (!jobs.editorTarget.isEmpty()) {
            // Over a target's naming as the clip.
            result << OptionTable::written(o.lqName, OptionTable::NamedWithSuffix);
        }
        if (!jobs.lqLut.isEmpty()) {
            result << OptionTable::written(o.lqLut, jobs.lqLut);
        }
        break;
    }
    return result;
}

} // namespace

QStringList JobLineOptions::ofJob(const Job& job, const CliOptions& options) {
    const OptionTable o;
    QStringList result;
    // The target gives the 48 kHz sound and the notes; the options after it say the rest.
    if (!options.jobOptions.editorTarget.isEmpty()) {
        result << OptionTable::written(o.forEditor, options.jobOptions.editorTarget);
    }
    result << outputOptions(job, options.jobOptions, o);
    // The input goes alone, so its outputs go straight into the folder they were placed in.
    if (!job.placedIn.isEmpty()) {
        result << OptionTable::written(o.outputDir, folderValue(job.placedIn));
    }
    if (options.jobOptions.noAudio) {
        result << OptionTable::written(o.noAudio);
    }
    if (options.runSettings.overwriteExisting) {
        result << OptionTable::written(o.overwrite);
    }
    if (options.runSettings.verifyFrames) {
        result << OptionTable::written(o.verify, OptionTable::VerifyFrames);
    }
    if (options.runSettings.keepFrameHashes) {
        result << OptionTable::written(o.keepHashes);
    }
    return result;
}

QList<QStringList> JobLineOptions::segmentsOf(const Job& job, const CliOptions& options) {
    const int count = options.listSegments;
    if (count < 2 || job.format == nullptr || !job.format->intraFrame) {
        return {QStringList()};
    }
    const OptionTable o;
    QList<QStringList> result;
    for (int number = 1; number <= count; ++number) {
        result << QStringList{
            OptionTable::written(o.segment, QStringLiteral("%1/%2").arg(number).arg(count))};
    }
    return result;
}

QStringList JobLineOptions::ofFileJobs(const QList<Job>& fileJobs, const CliOptions& options) {
    QStringList result;
    for (const Job& job : fileJobs) {
        for (const QString& option : ofJob(job, options)) {
            if (!result.contains(option)) {
                result << option;
            }
        }
    }
    result << OptionTable::written(OptionTable().decodeOnce);
    return result;
}

} // namespace Reelprep
