#pragma once

#include <QString>

namespace Reelprep {

struct Job;

// Shapes one job's part of the log: the command, any notes of the runner's own, a header block of
// the first N ffmpeg lines (each preceded by "\n"), one "\n" closing the block, each further line
// followed by "\n", an optional note on the outcome, then "\n" and 47 hyphens. Each call returns
// the text to append.
class JobLog {
public:
    static constexpr int HeaderLinesWithAudio = 16;
    static constexpr int HeaderLinesWithoutAudio = 15;
    static const QString Separator;

    explicit JobLog(int headerLineCount = HeaderLinesWithAudio);
    // The header block is one line shorter for a job that keeps no audio (the "No Audio"
    // option), whose ffmpeg prints no audio stream line.
    static int headerLinesFor(const Job& job);

    QString begin(const Job& job);
    // A line of the runner's own, between the command and ffmpeg's lines or after them; not
    // counted as one of ffmpeg's header lines.
    QString note(const QString& text) const;
    QString line(const QString& text);
    QString end(const QString& note = {}) const;

private:
    int m_headerLineCount;
    int m_linesSeen = 0;
};

} // namespace Reelprep
