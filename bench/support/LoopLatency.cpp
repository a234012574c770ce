#include "LoopLatency.h"

#include <algorithm>

LoopLatency::LoopLatency() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { onTimeout(); });
    m_clock.start();
    arm();
}

void LoopLatency::arm() {
    m_dueNs = m_clock.nsecsElapsed() + qint64(IntervalMs) * 1000000;
    m_timer.start(IntervalMs);
}

void LoopLatency::onTimeout() {
    // A precise timer may fire a hair early; that is no lateness.
    m_lateness << std::max(0.0, double(m_clock.nsecsElapsed() - m_dueNs) / 1e6);
    arm();
}
