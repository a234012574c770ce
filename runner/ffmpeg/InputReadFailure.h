#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

namespace Reelprep {

// Tells whether ffmpeg could not read its input: a card, a reader or a share that answers a
// read with an error ("clip.mp4: Input/output error"), which ffmpeg takes for the end of the
// input and goes on, exiting 0 with an output that lacks what could not be read. Damage in
// what was read is DecodeWarnings' matter, not this one's. Used on the runner's thread; one
// per ffmpeg run.
class InputReadFailure {
public:
    // `input`: the file ffmpeg reads, as named after its "-i"; its lines start with it.
    explicit InputReadFailure(QString input = {}) : m_input(std::move(input)) {}

    // Reads one line; `position`: the seconds converted so far, where known.
    void feed(QStringView line, std::optional<double> position);

    // "the input could not be read (Input/output error) at 2.1 s of 4.0 s"; empty when every
    // read succeeded. `lastPosition` stands in where no progress came before the failure.
    QString reason(std::optional<double> lastPosition, std::optional<double> duration) const;

    // Whether `line` is ffmpeg's report of a failed read of `input`: "INPUT: MESSAGE" with the
    // system's message for a device or a share that fails (I/O error, device gone, stale
    // handle); the message, else empty.
    static QStringView failedRead(QStringView line, QStringView input);

private:
    QString m_input;
    QString m_message;
    std::optional<double> m_position;
};

} // namespace Reelprep
