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

// Words of ffmpeg's and its libraries' error messages; its notices ("using cpu capabilities",
// "using huffyuv 2.2.0 or newer interlacing flag") hold none of them.
const QStringList ErrorWords = {
    QStringLiteral("error"),         QStringLiteral("invalid"),     QStringLiteral("fail"),
    QStringLiteral("corrupt"),       QStringLiteral("cannot"),      QStringLiteral("could not"),
    QStringLiteral("unable"),        QStringLiteral("denied"),      QStringLiteral("no such"),
    QStringLiteral("not supported"), QStringLiteral("unsupported"),
};

bool readsAsError(const QString& line) {
    return std::any_of(ErrorWords.cbegin(), ErrorWords.cend(), [&line](const QString& word) {
        return line.contains(word, Qt::CaseInsensitive);
    });
}

// The headings of what ffmpeg reports as it starts; the lines under them are indented.
const QStringList ReportStarts = {
    QStringLiteral("ffmpeg version"),    QStringLiteral("Input #"),
    QStringLiteral("Output #"),          QStringLiteral("Stream mapping:"),
    QStringLiteral("Press [q] to stop"),
};

bool startsWithAny(const QString& line, const QStringList& starts) {
    return std::any_of(starts.cbegin(), starts.cend(),
                       [&line](const QString& start) { return line.startsWith(start); });
}

// Part of ffmpeg's report rather than a message: indented (streams, metadata) or one of the
// report's headings.
bool isReport(const QString& line) {
    return line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t')) ||
           startsWithAny(line, ReportStarts);
}

} // namespace

bool LastErrorLine::isTelling(const QString& trimmedLine) {
    return !trimmedLine.isEmpty() && !startsWithAny(trimmedLine, UntellingStarts);
}

void LastErrorLine::feed(const QString& line) {
    const QString trimmed = line.trimmed();
    if (isReport(line) || !isTelling(trimmed)) {
        return;
    }
    m_text = trimmed;
    if (readsAsError(trimmed)) {
        m_errorText = trimmed;
    }
}

} // namespace Reelprep
