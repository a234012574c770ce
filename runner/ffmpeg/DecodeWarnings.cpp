#include "DecodeWarnings.h"

#include <QStringList>
#include <QStringMatcher>
#include <array>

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
// exact phrases count, never a word that could come from a path. Matchers, because every line
// of a run is searched for each of them: a flood of progress lines made plain searches the
// runner's largest cost.
const std::array OwnDamagePhrases = {
    QStringMatcher(QStringLiteral("Error while decoding stream #")),
    QStringMatcher(QStringLiteral(": corrupt input packet in stream ")),
    QStringMatcher(QStringLiteral(": corrupt decoded frame in stream ")),
};

// "[h264 @ 0x55d0c0] message" -> "message"; empty when the line is not a component's message.
QStringView componentMessage(QStringView line) {
    if (!line.startsWith(QLatin1Char('['))) {
        return {};
    }
    const qsizetype close = line.indexOf(QStringLiteral("] "));
    if (close < 0 || !line.left(close).contains(u" @ ")) {
        return {};
    }
    return line.mid(close + 2);
}

} // namespace

bool DecodeWarnings::isDamageReport(QStringView line) {
    for (const QStringMatcher& phrase : OwnDamagePhrases) {
        if (phrase.indexIn(line) >= 0) {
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
