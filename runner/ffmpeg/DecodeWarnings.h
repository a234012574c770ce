#pragma once

#include <QString>
#include <QStringView>

namespace Reelprep {

// Picks out the lines in which ffmpeg reports damage in what it reads (decode errors, corrupt
// or missing packets, a partial file), so a run that exits 0 can still say the output may show
// it. Ordinary notices (buffer sizes, deprecated formats) and file names are not mistaken for
// damage. Used on the runner's thread; one per job.
class DecodeWarnings {
public:
    void feed(QStringView line);

    // "ffmpeg reported 3 problems reading the input, the first: ..."; empty when none.
    QString summary() const;

    static bool isDamageReport(QStringView line);

private:
    int m_count = 0;
    QString m_first;
};

} // namespace Reelprep
