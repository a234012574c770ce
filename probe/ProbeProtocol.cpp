/*
 * Runs the helper's request loop and builds its JSON text. Both parts of an error answer pass
 * through the same escaping as other strings.
 */
#include "ProbeProtocol.h"

#include <cstdio>
#include <istream>
#include <ostream>

namespace Reelprep {

void serveRequests(std::istream& requests, std::ostream& answers,
                   const std::function<std::string(const std::string& path)>& answer) {
    std::string path;
    while (std::getline(requests, path, '\0')) {
        answers << answer(path) << '\n' << std::flush;
    }
}

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

std::string errorAnswer(const std::string& path, const std::string& why) {
    return "{\"error\":" + jsonString(path + ": " + why) + '}';
}

} // namespace Reelprep
