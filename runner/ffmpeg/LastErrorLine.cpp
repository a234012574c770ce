#include "LastErrorLine.h"

#include <QStringList>
#include <algorithm>

namespace Reelprep {

namespace {

const QStringList UntellingStarts = {
    QStringLiteral("frame="),           QStringLiteral("size="),
    QStringLiteral("video:"),           QStringLiteral("Conversion failed!"),
    QStringLiteral("Exiting normally"),
};

bool isTelling(const QString& line) {
    return !line.isEmpty() &&
           std::none_of(UntellingStarts.cbegin(), UntellingStarts.cend(),
                        [&line](const QString& start) { return line.startsWith(start); });
}

} // namespace

void LastErrorLine::feed(const QString& line) {
    const QString trimmed = line.trimmed();
    if (isTelling(trimmed)) {
        m_text = trimmed;
    }
}

} // namespace Reelprep
