#include "CliOffload.h"

#include "TerminationSignals.h"

#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <thread>

namespace Reelprep {

QString CliOffload::summary(const CardOffload::Result& result) {
    const double megabytes = double(result.bytes) / 1e6;
    const double rate = result.seconds > 0 ? megabytes / result.seconds : 0;
    return QStringLiteral("Offloaded %1 files, %2 MB in %3 s (%4 MB/s), verified on %5 of %6 "
                          "destinations.")
        .arg(QString::number(result.files), QString::number(megabytes, 'f', 1),
             QString::number(result.seconds, 'f', 1), QString::number(rate, 'f', 1),
             QString::number(result.verifiedDestinations()),
             QString::number(result.destinations.size()));
}

ExitStatus CliOffload::exec(const CardOffload::Request& request) {
    std::atomic_bool stop = false;
    QEventLoop loop;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &loop, [&stop] { stop = true; });
    // Told on the offload's thread, shown on this one.
    const CardOffload::Progress progress = [&loop, this](const QString& path, qint64 done,
                                                         qint64 total) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        QMetaObject::invokeMethod(
            &loop,
            [this, path, percent] {
                m_printer.status(
                    QStringLiteral("Offloading %1% %2").arg(QString::number(percent), path));
            },
            Qt::QueuedConnection);
    };
    std::thread offload([&] {
        m_result = CardOffload::run(request, stop, progress);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    offload.join();

    for (const QString& problem : m_result.problems) {
        m_printer.problem(QStringLiteral("reelprep-cli: ") + problem);
    }
    for (const CardOffload::Destination& destination : m_result.destinations) {
        if (!destination.generationPath.isEmpty()) {
            m_printer.note(QStringLiteral("Sealed %1").arg(destination.generationPath));
        }
    }
    m_printer.note(summary(m_result));
    if (m_result.stopped) {
        m_printer.problem(QStringLiteral("reelprep-cli: the offload was stopped; run it again to "
                                         "copy the rest."));
        return ExitInterrupted;
    }
    return m_result.succeeded() ? ExitSuccess : ExitFailure;
}

} // namespace Reelprep
