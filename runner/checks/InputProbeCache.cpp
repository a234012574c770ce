/*
 * Queues callbacks by path and replays an answered probe from memory.
 */
#include "InputProbeCache.h"

#include <utility>

namespace Reelprep {

bool InputProbeCache::await(const QString& path, Done done) {
    if (const auto known = m_inputs.constFind(path); known != m_inputs.constEnd()) {
        done({MediaProbe::Status::Answered, *known, {}});
        return false;
    }
    const bool firstToAsk = !m_waiters.contains(path);
    m_waiters[path] << std::move(done);
    return firstToAsk;
}

void InputProbeCache::answer(const QString& path, const MediaProbe::Result& result) {
    if (result.status == MediaProbe::Status::Answered) {
        m_inputs.insert(path, result.info);
    }
    // take() removes the entry before the waiters run, so one that asks again for a failed path
    // counts as first and starts a new probe.
    for (const Done& waiter : m_waiters.take(path)) {
        waiter(result);
    }
}

} // namespace Reelprep
