// ffmpeg's standard error as the runner reads it (JobPipeline): decoded, cut into lines by
// LineSplitter, each line read by ProgressParser. The text arrives in pieces cut at places the
// input itself chooses; the lines must not depend on them, and the progress must stay a
// fraction that is reported only when its whole percent changes. (Qt's decoder carries a
// character cut between two reads; the splitter has to carry a line, or a CR LF pair, cut
// anywhere.)
#include "FuzzCheck.h"
#include "ffmpeg/LineSplitter.h"
#include "ffmpeg/ProgressParser.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace Reelprep;

namespace {

// In one read, or in pieces of 1 to 64 characters.
QStringList linesOf(const QString& text, bool inPieces) {
    LineSplitter splitter;
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype length =
            std::min(inPieces ? 1 + text[start].unicode() % 64 : text.size(), text.size() - start);
        lines << splitter.feed(QStringView(text).sliced(start, length));
        start += length;
    }
    return lines << splitter.finish();
}

void followProgress(const QStringList& lines) {
    ProgressParser progress;
    int reported = -1;
    for (const QString& line : lines) {
        const bool moved = progress.feed(line);
        const std::optional<double> fraction = progress.fraction();
        fuzzCheck(!fraction || (*fraction >= 0.0 && *fraction <= 1.0), "a fraction in 0..1");
        if (moved) {
            const int percent = ProgressParser::wholePercent(*fraction);
            fuzzCheck(percent != reported && percent >= 0 && percent <= 100,
                      "a report only for another whole percent");
            reported = percent;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = linesOf(text, false);
    fuzzCheck(linesOf(text, true) == lines, "the same lines however the output arrives");
    followProgress(lines);
    return 0;
}
