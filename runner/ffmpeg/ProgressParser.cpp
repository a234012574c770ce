#include "ProgressParser.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace Reelprep {

namespace {

const QString DurationLabel = QStringLiteral("Duration:");
const QString TimeLabel = QStringLiteral("time=");
const QString FrameLabel = QStringLiteral("frame=");
const QString RateUnit = QStringLiteral(" fps");

// The text after `label` up to the next `end` character (or the end of the line); ffmpeg pads
// its counts with spaces after the label ("frame=   49").
QStringView fieldAfter(QStringView line, qsizetype labelEnd, QChar end) {
    const QStringView rest = line.mid(labelEnd).trimmed();
    const qsizetype stop = rest.indexOf(end);
    return (stop < 0 ? rest : rest.left(stop)).trimmed();
}

// Progress lines start with "frame=" (video) or "size=" (audio only); no other line, such as
// an input name that happens to hold "time=", moves the position.
bool isProgressLine(QStringView line) {
    return line.startsWith(u"frame=") || line.startsWith(u"size=");
}

bool isTwoDigitsBelowSixty(QStringView text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && text.size() == 2 && value >= 0 && value < 60;
}

} // namespace

std::optional<double> ProgressParser::parseClock(QStringView text) {
    const qsizetype firstColon = text.indexOf(QLatin1Char(':'));
    const qsizetype secondColon = text.indexOf(QLatin1Char(':'), firstColon + 1);
    // Minutes must fill exactly two characters: "00:01:30.50" has its colons at 2 and 5 and gives
    // 90.5, while "1:2:3" has them at 1 and 3 and gives nothing. The sign is looked for in the
    // text because "-00" would parse as plain 0 hours.
    if (firstColon <= 0 || secondColon != firstColon + 3 || text.startsWith(QLatin1Char('-'))) {
        return std::nullopt;
    }
    bool hoursOk = false;
    const qint64 hours = text.left(firstColon).toLongLong(&hoursOk);
    const QStringView minutes = text.mid(firstColon + 1, 2);
    const QStringView seconds = text.mid(secondColon + 1);
    const qsizetype dot = seconds.indexOf(QLatin1Char('.'));
    const QStringView wholeSeconds = dot < 0 ? seconds : seconds.left(dot);
    bool secondsOk = false;
    const double secondsValue = seconds.toDouble(&secondsOk);
    if (!hoursOk || hours < 0 || !isTwoDigitsBelowSixty(minutes) ||
        !isTwoDigitsBelowSixty(wholeSeconds) || !secondsOk) {
        return std::nullopt;
    }
    return double(hours) * 3600.0 + minutes.toInt() * 60.0 + secondsValue;
}

bool ProgressParser::feed(QStringView line) {
    const QStringView trimmed = line.trimmed();
    readDuration(trimmed);
    readPosition(trimmed);
    readFrames(trimmed);
    readOutputRate(trimmed);
    const std::optional<double> now = fraction();
    const int percent = now ? wholePercent(*now) : -1;
    if (percent == m_percent) {
        return false;
    }
    m_percent = percent;
    return percent >= 0;
}

std::optional<double> ProgressParser::fraction() const {
    if (!m_duration || !m_position) {
        return std::nullopt;
    }
    return std::clamp(*m_position / *m_duration, 0.0, 1.0);
}

// Only the first Duration line counts: it belongs to the input. "N/A" leaves the length unknown.
void ProgressParser::readDuration(QStringView line) {
    if (m_durationLineSeen || !line.startsWith(DurationLabel)) {
        return;
    }
    m_durationLineSeen = true;
    const std::optional<double> seconds =
        parseClock(fieldAfter(line, DurationLabel.size(), QLatin1Char(',')));
    // A zero length is refused because fraction() divides by it.
    if (seconds && *seconds > 0.0) {
        m_duration = seconds;
    }
}

void ProgressParser::readPosition(QStringView line) {
    if (!isProgressLine(line)) {
        return;
    }
    const qsizetype label = line.indexOf(TimeLabel);
    if (label < 0) {
        return;
    }
    if (const auto seconds =
            parseClock(fieldAfter(line, label + TimeLabel.size(), QLatin1Char(' ')))) {
        // A repeated time is no advance, so an ffmpeg printing the same position over and over
        // does not count as moving. A flag not yet taken stays set.
        m_advanced = m_advanced || !m_position || *seconds > *m_position;
        m_position = seconds;
    }
}

void ProgressParser::readFrames(QStringView line) {
    if (!line.startsWith(FrameLabel)) {
        return;
    }
    bool isNumber = false;
    const qint64 frames =
        fieldAfter(line, FrameLabel.size(), QLatin1Char(' ')).toLongLong(&isNumber);
    m_framesSeen = m_framesSeen || isNumber;
    if (isNumber && frames > m_frames) {
        m_advanced = true;
        m_frames = frames;
    }
}

std::optional<double> ProgressParser::pictureSeconds() const {
    if (!m_framesSeen || !m_outputRate) {
        return std::nullopt;
    }
    return double(m_frames) / *m_outputRate;
}

// "  Stream #0:0(und): Video: mpeg1video, ..., 3000 kb/s, 29.97 fps, 90k tbn" below
// "Output #0, ...": the rate of the video that "frame=" counts. The input's streams, above it,
// are named alike.
void ProgressParser::readOutputRate(QStringView line) {
    if (line.startsWith(u"Output #")) {
        m_inFirstOutput = line.startsWith(u"Output #0,");
        return;
    }
    if (m_outputRate || !m_inFirstOutput || !line.startsWith(u"Stream #0:")) {
        return;
    }
    const qsizetype video = line.indexOf(u": Video: ");
    const qsizetype unit = video < 0 ? -1 : line.indexOf(RateUnit, video);
    if (unit < 0) {
        return;
    }
    const qsizetype start = line.lastIndexOf(QLatin1Char(' '), unit - 1) + 1;
    bool isNumber = false;
    const double rate = line.mid(start, unit - start).toDouble(&isNumber);
    if (isNumber && rate > 0.0) {
        m_outputRate = rate;
    }
}

int ProgressParser::wholePercent(double fraction) {
    // Rounding down keeps 100 for a position that has reached the end: 0.999 gives 99.
    return int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

} // namespace Reelprep
