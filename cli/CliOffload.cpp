#include "CliOffload.h"

#include "OffloadRun.h"
#include "TerminationSignals.h"

#include <QEventLoop>

namespace Reelprep {

ExitStatus CliOffload::exec(const CardOffload::Request& request) {
    QEventLoop loop;
    OffloadRun offload;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &offload, &OffloadRun::stop);
    QObject::connect(&offload, &OffloadRun::progressed, &loop,
                     [this](const QString& text) { m_printer.status(text); });
    QObject::connect(&offload, &OffloadRun::finished, &loop,
                     [this, &loop](const CardOffload::Result& result) {
                         m_result = result;
                         loop.quit();
                     });
    offload.start(request);
    loop.exec();

    for (const QString& problem : m_result.problems) {
        m_printer.problem(QStringLiteral("reelprep-cli: ") + problem);
    }
    for (const CardOffload::Destination& destination : m_result.destinations) {
        if (!destination.generationPath.isEmpty()) {
            m_printer.note(QStringLiteral("Sealed %1").arg(destination.generationPath));
        }
    }
    m_printer.note(OffloadRun::summary(m_result));
    if (m_result.stopped) {
        m_printer.problem(QStringLiteral("reelprep-cli: the offload was stopped; run it again to "
                                         "copy the rest."));
        return ExitInterrupted;
    }
    return m_result.succeeded() ? ExitSuccess : ExitFailure;
}

} // namespace Reelprep
