#pragma once

#include <QObject>

class QSocketNotifier;

namespace Reelprep {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal, so a front end can stop its run the way
// Stop does and quit, rather than dying with ffmpeg still writing. One per process, created on
// the thread whose event loop should hear it (usually the main one); while it exists those
// signals no longer end the process by themselves. The previous handlers come back when it is
// destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    // Once per signal that arrived, with its number, in the event loop of the creating thread.
    void received(int signalNumber);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace Reelprep
