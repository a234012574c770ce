#pragma once

#include <functional>
#include <iosfwd>
#include <string>

// The probe helper's side of its exchange with the runner (ProbeHelperClient), apart from the media
// libraries so that it can be fuzzed on its own: paths come in on standard input, each ended by
// a NUL byte; each gets one line of JSON back. No Qt, no libav*.
namespace Reelprep {

// Answers requests until `requests` ends: every path gets `answer(path)` and a newline on
// `answers`, flushed at once, since the runner sends the next path only after that line. A
// last path without its NUL byte is answered too.
void serveRequests(std::istream& requests, std::ostream& answers,
                   const std::function<std::string(const std::string& path)>& answer);

// `text` as a JSON string, quotes included. Quotes, backslashes and control characters are
// escaped, so that an answer stays one line whatever a path or a message holds.
std::string jsonString(const std::string& text);

// {"error":"PATH: WHY"}: the answer for a file the helper cannot read.
std::string errorAnswer(const std::string& path, const std::string& why);

} // namespace Reelprep
