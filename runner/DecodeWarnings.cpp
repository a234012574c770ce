#include "DecodeWarnings.h"

#include <QStringList>

namespace Reelprep {

namespace {

// Words that libav* components use when the data they read is damaged.
const QStringList ComponentDamageWords = {
    QStringLiteral("error"),           QStringLiteral("invalid"),
    QStringLiteral("corrupt"),         QStringLiteral("conceal"),
    QStringLiteral("missing picture"), QStringLiteral("partial file"),
    QStringLiteral("not allocated"),   QStringLiteral("no frame"),
    QStringLiteral("exhausted"),
};

// ffmpeg's own lines about damaged input; they may start with the input's name, so only these
// exact phrases count, never a word that could come from a path.
const QStringList OwnDamagePhrases = {
    QStringLiteral("Error while decoding stream #"),
    QStringLiteral(": corrupt input packet in stream "),
    QStringLiteral(": corrupt decoded frame in stream "),
};

// "[h264 @ 0x55d0c0] message" -> "message"; empty when the line is not a component's message.
QStringView componentMessage(QStringView line) {
    const qsizetype close = line.indexOf(QStringLiteral("] "));
    if (!line.startsWith(QLatin1Char('[')) || close < 0 || !line.left(close).contains(u" @ ")) {
        return {};
    }
    return line.mid(close + 2);
}

} // namespace

bool DecodeWarnings::isDamageReport(QStringView line) {
    for (const QString& phrase : OwnDamagePhrases) {
        if (line.contains(phrase)) {
            return true;
        }
    }
    const QStringView message = componentMessage(line);
    for (const QString& word : ComponentDamageWords) {
        if (message.contains(word, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

void DecodeWarnings::feed(QStringView line) {
    if (!isDamageReport(line)) {
        return;
    }
    if (m_count++ == 0) {
        m_first = line.trimmed().toString();
    }
}

QString DecodeWarnings::summary() const {
    if (m_count == 0) {
        return {};
    }
    return QStringLiteral("ffmpeg reported %1 problem%2 reading the input, the first: %3")
        .arg(m_count)
        .arg(m_count == 1 ? QString() : QStringLiteral("s"))
        .arg(m_first);
}

} // namespace Reelprep
