/*
 * Keeps the newest line that can explain a failure: feed() overwrites the stored text only with a
 * line that isTelling() accepts.
 */
#include "LastErrorLine.h"

#include <QStringList>
#include <algorithm>

namespace Reelprep {

namespace {

// Matched with case and only at the start of a trimmed line, so an error that mentions "size="
// further on still counts.
const QStringList UntellingStarts = {
    QStringLiteral("frame="),           QStringLiteral("size="),
    QStringLiteral("video:"),           QStringLiteral("Conversion failed!"),
    QStringLiteral("Exiting normally"), QStringLiteral("Last message repeated"),
};

} // namespace

bool LastErrorLine::isTelling(const QString& trimmedLine) {
    return !trimmedLine.isEmpty() && std::none_of(UntellingStarts.cbegin(), UntellingStarts.cend(),
                                                  [&trimmedLine](const QString& start) {
                                                      return trimmedLine.startsWith(start);
                                                  });
}

void LastErrorLine::feed(const QString& line) {
    const QString trimmed = line.trimmed();
    if (isTelling(trimmed)) {
        m_text = trimmed;
    }
}

} // namespace Reelprep
