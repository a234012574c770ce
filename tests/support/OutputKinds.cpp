#include "OutputKinds.h"

#include "OutputFormat.h"

using Reelprep::findOutputFormat;
using Reelprep::JobKind;
using Reelprep::JobOptions;

JobOptions outputKinds(bool plain, bool hq, bool lq) {
    JobOptions options;
    options.generateCopy = plain;
    options.generateHQ = hq;
    options.generateLQ = lq;
    return options;
}

JobOptions onlyKind(JobKind kind) {
    return outputKinds(kind == JobKind::Plain, kind == JobKind::HQ, kind == JobKind::LQ);
}

JobOptions onlyFormat(const QString& id) {
    JobOptions options = onlyKind(findOutputFormat(id)->kind);
    options.formatCopy = options.formatHQ = options.formatLQ = id;
    return options;
}
