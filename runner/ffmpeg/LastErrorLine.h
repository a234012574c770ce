#pragma once

#include <QString>

namespace Reelprep {

// Remembers the last line of ffmpeg's output that can say why it failed ("No space left on
// device", "Invalid data found when processing input"): progress and statistics lines,
// ffmpeg's report of what it reads and writes (its "Input #0" and "Output #0" blocks, the
// stream mapping, its "Press [q] to stop" banner) and its closing "Conversion failed!" are
// passed over. One per job; plain value.
class LastErrorLine {
public:
    void feed(const QString& line);
    // What ffmpeg said last before it gave up; empty when it wrote nothing telling.
    const QString& text() const { return m_text; }
    // The last telling line that reads as an error ("error", "invalid", "failed", "cannot"...),
    // not a notice: what a crash, which leaves ffmpeg no last word, can be put down to; empty
    // when there was none.
    const QString& errorText() const { return m_errorText; }
    // Whether a line, trimmed, can say what went wrong (not progress, not a closing word).
    static bool isTelling(const QString& trimmedLine);

private:
    QString m_text;
    QString m_errorText;
};

} // namespace Reelprep
