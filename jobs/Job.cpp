#include "Job.h"

#include "JoinedInput.h"

#include <algorithm>

namespace Reelprep {

namespace {

QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

} // namespace

qsizetype Job::inputArgumentCount() const {
    return JoinedInput::arguments(readParts()).size();
}

QString Job::inputLine() const {
    const qsizetype count = std::min(inputArgumentCount(), arguments.size());
    QStringList words = arguments.mid(0, count - 1);
    // One input is shown as ffmpeg is given it; a joined one by its parts, not its list.
    const QStringList read = readParts();
    words << (read.size() < 2 ? quoted(arguments.value(count - 1)) : JoinedInput::shown(read));
    return words.join(QLatin1Char(' '));
}

QString Job::commandLine() const {
    if (arguments.isEmpty()) {
        return {};
    }
    QStringList words{inputLine()};
    const qsizetype first = inputArgumentCount();
    for (qsizetype index = first; index < arguments.size(); ++index) {
        const bool path = index == arguments.size() - 1 ||
                          (index > 0 && arguments.at(index - 1) == QStringLiteral("-i"));
        // A value with a space (a lens name, a LUT's folder) is one word too.
        const bool spaced = arguments.at(index).contains(QLatin1Char(' '));
        words << (path || spaced ? quoted(arguments.at(index)) : arguments.at(index));
    }
    return words.join(QLatin1Char(' '));
}

} // namespace Reelprep
