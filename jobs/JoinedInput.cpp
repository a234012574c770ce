#include "JoinedInput.h"

#include <QFileInfo>
#include <algorithm>

namespace Reelprep {

namespace {

// Inside single quotes the concat demuxer takes every character as it is but the quote, which
// closes them: a quote in a name is written as quote, backslash-quote, quote.
QString quotedForList(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QStringList JoinedInput::arguments(const QStringList& parts, const QList<double>& seconds) {
    if (parts.size() < 2) {
        return {QStringLiteral("-i"), parts.value(0)};
    }
    // "-safe 0": the list names absolute paths and "file:" URLs, which the safe mode refuses.
    return {QStringLiteral("-f"),
            QStringLiteral("concat"),
            QStringLiteral("-safe"),
            QStringLiteral("0"),
            QStringLiteral("-i"),
            QStringLiteral("data:text/plain;base64,") +
                QString::fromLatin1(concatList(parts, seconds).toUtf8().toBase64())};
}

QString JoinedInput::concatList(const QStringList& parts, const QList<double>& seconds) {
    const bool timed = seconds.size() == parts.size() &&
                       std::all_of(seconds.begin(), seconds.end(), [](double s) { return s > 0; });
    QString list;
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const QString& part = parts.at(index);
        // "file:" keeps a name such as "a:b.mp4" from being read as a protocol, and an absolute
        // path from being taken relative to the list's own URL.
        list += QStringLiteral("file ") +
                quotedForList(QStringLiteral("file:") + QFileInfo(part).absoluteFilePath()) +
                QLatin1Char('\n');
        if (timed) {
            // The demuxer's own reading of a part's length, to the microsecond it counts in.
            list += QStringLiteral("duration %1\n").arg(seconds.at(index), 0, 'f', 6);
        }
    }
    return list;
}

QString JoinedInput::unlistable(const QString& part) {
    if (part.contains(QLatin1Char('\n')) || part.contains(QLatin1Char('\r'))) {
        return QStringLiteral("the part \"%1\" cannot be joined: its name holds a line break")
            .arg(part);
    }
    return {};
}

QString JoinedInput::shown(const QStringList& parts) {
    QStringList quoted;
    for (const QString& part : parts) {
        quoted << QLatin1Char('"') + part + QLatin1Char('"');
    }
    return quoted.join(QStringLiteral(" + "));
}

} // namespace Reelprep
