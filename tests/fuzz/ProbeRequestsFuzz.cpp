// The probe helper's exchange with the runner: whatever bytes come in on its standard input,
// each NUL-ended path is answered once, in order, on one line of its own, and the runner's
// reader (MediaProbe::parse) reads an answer for a file the helper cannot open back as that
// file's problem, word for word. Paths are made of any bytes the file system allows.
#include "FuzzCheck.h"
#include "ProbeProtocol.h"
#include "checks/MediaProbe.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace Reelprep;

namespace {

const std::string Why = "No such file or directory";

bool isUtf8(const std::string& text) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    return !decoder.hasError();
}

// The paths in the requests, told apart without serveRequests: each ended by a NUL byte, the
// last perhaps not.
std::vector<std::string> pathsIn(const std::string& requests) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < requests.size()) {
        const std::size_t end = std::min(requests.find('\0', start), requests.size());
        paths.push_back(requests.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string requests(reinterpret_cast<const char*>(data), size);
    std::istringstream input(requests);
    std::ostringstream output;
    std::vector<std::string> asked;
    serveRequests(input, output, [&asked](const std::string& path) {
        asked.push_back(path);
        return errorAnswer(path, Why);
    });
    fuzzCheck(asked == pathsIn(requests), "every path read whole, once, in order");

    const QList<QByteArray> lines = QByteArray::fromStdString(output.str()).split('\n');
    fuzzCheck(std::size_t(lines.size()) == asked.size() + 1 && lines.last().isEmpty(),
              "one line per answer");
    for (std::size_t index = 0; index < asked.size(); ++index) {
        const MediaInfo info = MediaProbe::parse(lines.at(qsizetype(index)));
        fuzzCheck(!info.readable, "an error answer is no readable file");
        const std::string problem = asked[index] + ": " + Why;
        fuzzCheck(!isUtf8(problem) || info.problem == QString::fromStdString(problem),
                  "the runner reads the helper's reason as it was written");
    }
    return 0;
}
