#pragma once

#include <QString>

namespace Reelprep {

// Remembers the last line of ffmpeg's output that can say why it failed ("No space left on
// device", "Invalid data found when processing input"): progress and statistics lines and
// ffmpeg's closing "Conversion failed!" are passed over. One per job; plain value.
class LastErrorLine {
public:
    void feed(const QString& line);
    // Empty when ffmpeg wrote nothing telling.
    const QString& text() const { return m_text; }
    // Whether a line, trimmed, can say what went wrong (not progress, not a closing word).
    static bool isTelling(const QString& trimmedLine);

private:
    QString m_text;
};

} // namespace Reelprep
