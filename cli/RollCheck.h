#pragma once

#include "ExitStatus.h"
#include "StatusPrinter.h"

#include <QString>
#include <cstdio>

namespace Reelprep {

// --verify-offload: an offloaded roll read again against its manifest (RollVerification), and
// what was found told: one line per file that is not as sealed on `out` ("changed: PATH: why",
// "missing: PATH", "new: PATH"), the outcome through `printer`. Blocks until every file is read.
class RollCheck {
public:
    static ExitStatus verify(const QString& rollFolder, std::FILE* out, StatusPrinter& printer);
};

} // namespace Reelprep
