#include "FormatJob.h"

#include "JobTable.h"

Reelprep::Job formatJob(const Reelprep::OutputFormat& format, const QString& input,
                        bool keepAudio) {
    using Reelprep::JobKind;
    Reelprep::JobOptions options{.generateCopy = format.kind == JobKind::Plain,
                                 .generateHQ = format.kind == JobKind::HQ,
                                 .generateLQ = format.kind == JobKind::LQ,
                                 .noAudio = !keepAudio};
    if (format.kind == JobKind::HQ) {
        options.formatHQ = format.id;
    } else if (format.kind == JobKind::LQ) {
        options.formatLQ = format.id;
    }
    const QList<Reelprep::Job> jobs = Reelprep::CreateArgsList({input}, options);
    if (jobs.size() != 1 || !jobs.first().setupError.isEmpty() || jobs.first().format != &format) {
        qFatal("CreateArgsList built no job for the format %s", qPrintable(format.id));
    }
    return jobs.first();
}
