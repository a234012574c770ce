#pragma once

#include "MediaInfo.h"
#include "MediaProbe.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Reelprep {

// The inputs of a run, each probed once: a job that needs an input being probed waits for that
// answer, and later jobs get it at once. Does not probe itself: the first to ask starts the
// probe and hands its answer to answer(). Runner's thread only.
class InputProbeCache {
public:
    using Done = MediaProbe::Done;

    // Calls `done` at once for an input probed before. Otherwise `done` waits for answer(), and
    // true says this was the first to ask: the caller starts the probe.
    bool await(const QString& path, Done done);
    // Hands the answer to every waiter; an input that answered is known from then on.
    void answer(const QString& path, const MediaProbe::Result& result);
    // The input as probed; an empty MediaInfo when it was not.
    MediaInfo info(const QString& path) const { return m_inputs.value(path); }
    // Forgets the waiters: no answer reaches them.
    void dropWaiters() { m_waiters.clear(); }

private:
    QHash<QString, MediaInfo> m_inputs;
    QHash<QString, QList<Done>> m_waiters; // inputs being probed, and who waits
};

} // namespace Reelprep
