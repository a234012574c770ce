/*
 * Picks the first report of a failed read of the input out of ffmpeg's error lines, keeps its
 * message, and words it as a reason once the caller knows how far the output got.
 */
#include "InputReadFailure.h"

#include <array>

namespace Reelprep {

namespace {

// The system's words (strerror) for reads that a failing medium answers: EIO, a device that
// went away (ENXIO, ENODEV), a share that did (ESTALE, ENOTCONN, ETIMEDOUT, EHOSTDOWN).
const std::array ReadFailureMessages = {
    QStringLiteral("Input/output error"),
    QStringLiteral("No such device or address"),
    QStringLiteral("No such device"),
    QStringLiteral("Stale file handle"),
    QStringLiteral("Transport endpoint is not connected"),
    QStringLiteral("Connection timed out"),
    QStringLiteral("Host is down"),
};

QString secondsText(double seconds) {
    return QString::number(seconds, 'f', 1) + QStringLiteral(" s");
}

} // namespace

QStringView InputReadFailure::failedRead(QStringView line, QStringView input) {
    const QStringView trimmed = line.trimmed();
    // An empty input is refused because every line starts with it. For "clip.mp4" the message
    // begins at 8 + 2 = 10, past the colon and space.
    if (input.isEmpty() || !trimmed.startsWith(input) ||
        !trimmed.mid(input.size()).startsWith(u": ")) {
        return {};
    }
    const QStringView message = trimmed.mid(input.size() + 2);
    for (const QString& known : ReadFailureMessages) {
        // The whole message must match, so other errors about the input yield nothing. The view
        // returned points into the caller's line.
        if (message == known) {
            return message;
        }
    }
    return {};
}

void InputReadFailure::feed(QStringView line) {
    // The first failure is kept; later ones do not replace it.
    if (!m_message.isEmpty()) {
        return;
    }
    const QStringView message = failedRead(line, m_input);
    if (!message.isEmpty()) {
        m_message = message.toString();
    }
}

QString InputReadFailure::reason(std::optional<double> reached,
                                 std::optional<double> duration) const {
    if (m_message.isEmpty()) {
        return {};
    }
    QString reason = QStringLiteral("the input could not be read (%1)").arg(m_message);
    if (reached) {
        reason += QStringLiteral(" at ") + secondsText(*reached);
        // A duration without a reached position is left out.
        if (duration) {
            reason += QStringLiteral(" of ") + secondsText(*duration);
        }
    }
    return reason;
}

} // namespace Reelprep
