#include "Job.h"

namespace Reelprep {

namespace {

QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

} // namespace

QString Job::commandLine() const {
    QStringList words;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const bool path = index == arguments.size() - 1 ||
                          (index > 0 && arguments.at(index - 1) == QStringLiteral("-i"));
        // A value with a space (a lens name, a LUT's folder) is one word too.
        const bool spaced = arguments.at(index).contains(QLatin1Char(' '));
        words << (path || spaced ? quoted(arguments.at(index)) : arguments.at(index));
    }
    return words.join(QLatin1Char(' '));
}

} // namespace Reelprep
