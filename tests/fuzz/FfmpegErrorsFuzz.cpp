// The lines of ffmpeg's standard error as DecodeWarnings and LastErrorLine read them after a
// run: whatever ffmpeg or a damaged file's names put there, the damage summary exists exactly
// when a line reports damage, and the remembered error lines are lines of the output.
#include "FuzzCheck.h"
#include "ffmpeg/DecodeWarnings.h"
#include "ffmpeg/LastErrorLine.h"
#include "ffmpeg/LineSplitter.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace Reelprep;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LineSplitter splitter;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = splitter.feed(text) + splitter.finish();

    DecodeWarnings warnings;
    LastErrorLine lastError;
    for (const QString& line : lines) {
        warnings.feed(line);
        lastError.feed(line);
    }
    const bool damage = std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        return DecodeWarnings::isDamageReport(line);
    });
    fuzzCheck(warnings.summary().isEmpty() != damage, "a summary exactly when damage is reported");
    const auto emptyOrALine = [&lines](const QString& text) {
        return text.isEmpty() ||
               std::any_of(lines.cbegin(), lines.cend(),
                           [&](const QString& line) { return line.trimmed() == text; });
    };
    fuzzCheck(emptyOrALine(lastError.text()), "the error line is one of the output's lines");
    fuzzCheck(emptyOrALine(lastError.errorText()),
              "the line a crash is put down to is one of the output's lines");
    return 0;
}
