#pragma once

#include "CardOffload.h"
#include "ExitStatus.h"
#include "StatusPrinter.h"

#include <QString>

namespace Reelprep {

// --offload: copies the card off through the offload engine (CardOffload) on a thread of its
// own, while the main thread's event loop hears SIGINT, SIGTERM and SIGHUP, which stop it after
// the file being read (what was verified is sealed). Says every problem, then the figures.
// Main thread only; exec() blocks until the offload is over.
class CliOffload {
public:
    explicit CliOffload(StatusPrinter& printer) : m_printer(printer) {}

    ExitStatus exec(const CardOffload::Request& request);

    // Read after exec(): what the offload did, the rolls among it.
    const CardOffload::Result& result() const { return m_result; }

    // "Offloaded 12 files, 3.2 GB in 41 s (78 MB/s), verified on 2 destinations."
    static QString summary(const CardOffload::Result& result);

private:
    StatusPrinter& m_printer;
    CardOffload::Result m_result;
};

} // namespace Reelprep
