#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

// How late the event loop of the calling thread runs a timer due every 10 ms: while it lives,
// a precise single-shot timer is re-armed each time it fires, and each firing records how long
// after its due time it ran. What it measures is what a user feels as a stuck window.
class LoopLatency {
public:
    static constexpr int IntervalMs = 10;

    LoopLatency();

    // Each firing's lateness, in milliseconds, in the order they happened.
    const QList<double>& latenessMs() const { return m_lateness; }

private:
    void arm();
    void onTimeout();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_dueNs = 0;
    QList<double> m_lateness;
};
