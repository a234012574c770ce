#pragma once

#include <QStringView>
#include <optional>
#include <utility>

namespace Reelprep {

// Follows one ffmpeg run through its standard error: the input's length from the first
// "Duration: HH:MM:SS.xx" line, the position from the "time=" field of each progress line.
// N/A, negative or malformed times are ignored, and hours may have any number of digits.
// Used on the runner's thread; one per job.
class ProgressParser {
public:
    // Reads one line; true when the position moved to another whole percent.
    bool feed(QStringView line);

    // True once for each line that moved the position or the frame count past all seen before:
    // a conversion that is getting on, however slowly.
    bool takeAdvance() { return std::exchange(m_advanced, false); }

    // The frames the last progress line counts: those written of the first output's video
    // (encoded, or packets copied); nothing before a progress line with "frame=". The seconds
    // they make at that video's rate (its "Stream #0:N: Video: ... 25 fps" line): where its
    // picture ends, however long its sound runs on; nothing where either is unknown.
    std::optional<qint64> frames() const {
        return m_framesSeen ? std::optional(m_frames) : std::nullopt;
    }
    std::optional<double> pictureSeconds() const;

    // Position over length, 0..1 (a position past the end counts as the end); nothing while
    // the length or the position is unknown.
    std::optional<double> fraction() const;
    // The input's length and the latest position, in seconds; nothing while unknown.
    std::optional<double> duration() const { return m_duration; }
    std::optional<double> position() const { return m_position; }

    // "HH:MM:SS.xx" (any number of hour digits, any number of decimals) in seconds; nothing
    // for "N/A", negative or malformed text.
    static std::optional<double> parseClock(QStringView text);
    // A fraction 0..1 as the whole percent the runner reports it in, rounded down; the one
    // place a percent is worked out, for every front end.
    static int wholePercent(double fraction);

private:
    void readDuration(QStringView line);
    void readPosition(QStringView line);
    void readFrames(QStringView line);
    void readOutputRate(QStringView line);

    bool m_durationLineSeen = false;
    std::optional<double> m_duration;
    std::optional<double> m_position;
    int m_percent = -1;
    qint64 m_frames = 0;
    bool m_framesSeen = false;
    bool m_inFirstOutput = false;
    std::optional<double> m_outputRate;
    bool m_advanced = false;
};

} // namespace Reelprep
