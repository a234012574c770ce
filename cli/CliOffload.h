#pragma once

#include "CardOffload.h"
#include "ExitStatus.h"
#include "StatusPrinter.h"

namespace Reelprep {

// --offload: copies the card off through the front ends' OffloadRun, while the main thread's
// event loop hears SIGINT, SIGTERM and SIGHUP, which stop it after the file being read (what
// was verified is sealed). Shows its progress on the status line, then every problem and the
// figures. Main thread only; exec() blocks in an event loop of its own until the offload is
// over.
class CliOffload {
public:
    explicit CliOffload(StatusPrinter& printer) : m_printer(printer) {}

    ExitStatus exec(const CardOffload::Request& request);

    // Read after exec(): what the offload did, the rolls among it.
    const CardOffload::Result& result() const { return m_result; }

private:
    StatusPrinter& m_printer;
    CardOffload::Result m_result;
};

} // namespace Reelprep
