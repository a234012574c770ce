#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

namespace Reelprep {

// Tells whether ffmpeg could not read its input: a card, a reader or a share that answers a
// read with an error ("clip.mp4: Input/output error"), which ffmpeg reports and reads on past,
// exiting 0 with an output that lacks what could not be read. Damage in
// what was read is DecodeWarnings' matter, not this one's. Used on the runner's thread; one
// per ffmpeg run.
class InputReadFailure {
public:
    // `input`: the file ffmpeg reads, as named after its "-i"; its lines start with it.
    explicit InputReadFailure(QString input = {}) : m_input(std::move(input)) {}

    // Reads one line of ffmpeg's standard error.
    void feed(QStringView line);

    // "the input could not be read (Input/output error) at 2.0 s of 4.0 s"; empty when every
    // read succeeded. `reached`: how far the output got (where its picture ends, as the
    // frames ffmpeg wrote say), `duration`: the input's length, where known.
    QString reason(std::optional<double> reached, std::optional<double> duration) const;

    // Whether `line` is ffmpeg's report of a failed read of `input`: "INPUT: MESSAGE" with the
    // system's message for a device or a share that fails (I/O error, device gone, stale
    // handle); the message, else empty.
    static QStringView failedRead(QStringView line, QStringView input);

private:
    QString m_input;
    QString m_message;
};

} // namespace Reelprep
