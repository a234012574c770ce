#include "SegmentPlan.h"

#include <algorithm>
#include <cmath>

namespace Reelprep {

namespace {

// The timeline's frames where a source keyframe is shown first, ascending, each once.
QList<qint64> keyframeSlots(const QList<double>& keyframeSeconds, const FrameRate& rate) {
    QList<qint64> keyframeFrames;
    for (const double seconds : keyframeSeconds) {
        keyframeFrames << SegmentPlan::frameAt(std::max(seconds, 0.0), rate);
    }
    std::sort(keyframeFrames.begin(), keyframeFrames.end());
    keyframeFrames.erase(std::unique(keyframeFrames.begin(), keyframeFrames.end()),
                         keyframeFrames.end());
    return keyframeFrames;
}

// The keyframe slot nearest `ideal` strictly between `after` and `before`, no farther than
// `reach`; `ideal` itself where there is none.
qint64 nearestCut(const QList<qint64>& keyframeFrames, qint64 ideal, qint64 after, qint64 before,
                  qint64 reach) {
    qint64 best = ideal;
    qint64 bestDistance = reach + 1;
    for (const qint64 slot : keyframeFrames) {
        const qint64 distance = std::abs(slot - ideal);
        if (slot > after && slot < before && distance < bestDistance) {
            best = slot;
            bestDistance = distance;
        }
    }
    return best;
}

// The last keyframe slot at or before `frame` and its time; the clip's start where none is.
std::pair<qint64, double> seekPoint(const QList<double>& seconds, const FrameRate& rate,
                                    qint64 frame) {
    std::pair<qint64, double> point{0, 0.0};
    for (const double time : seconds) {
        const qint64 slot = SegmentPlan::frameAt(std::max(time, 0.0), rate);
        if (slot <= frame && (slot > point.first || (slot == point.first && time < point.second))) {
            point = {slot, std::max(time, 0.0)};
        }
    }
    return point;
}

} // namespace

double SegmentPlan::frameSeconds(qint64 frame, const FrameRate& rate) {
    return rate.isKnown() ? double(frame) * double(rate.denominator()) / double(rate.numerator())
                          : 0.0;
}

qint64 SegmentPlan::frameAt(double seconds, const FrameRate& rate) {
    return rate.isKnown()
               ? std::llround(seconds * double(rate.numerator()) / double(rate.denominator()))
               : 0;
}

SegmentPlan SegmentPlan::cutSparingly(qint64 frames, const FrameRate& rate,
                                      const QList<double>& keyframeSeconds, int parts,
                                      int lookBehind) {
    constexpr qint64 TwiceShare = 20;
    for (int tried = parts; tried > 1; --tried) {
        SegmentPlan plan = cut(frames, rate, keyframeSeconds, tried, lookBehind);
        if (plan.framesDecodedTwice() * TwiceShare <= frames) {
            return plan;
        }
    }
    return cut(frames, rate, keyframeSeconds, 1, lookBehind);
}

qint64 SegmentPlan::framesDecodedTwice() const {
    qint64 twice = 0;
    for (const Segment& segment : m_segments) {
        twice += segment.framesDecodedTwice();
    }
    return twice;
}

SegmentPlan SegmentPlan::cut(qint64 frames, const FrameRate& rate,
                             const QList<double>& keyframeSeconds, int parts, int lookBehind) {
    SegmentPlan plan;
    if (frames <= 0) {
        return plan;
    }
    const qint64 count = rate.isKnown() ? std::clamp<qint64>(parts, 1, frames) : 1;
    QList<qint64> keyframeFrames = keyframeSlots(keyframeSeconds, rate);
    for (qint64& frame : keyframeFrames) {
        frame += lookBehind;
    }
    const qint64 reach = frames / count / 2;
    QList<qint64> cuts{0};
    for (qint64 part = 1; part < count; ++part) {
        const qint64 ideal = part * frames / count;
        const qint64 next = (part + 1) * frames / count;
        const qint64 cut = nearestCut(keyframeFrames, ideal, cuts.constLast(), next, reach);
        if (cut > cuts.constLast() && cut < frames) {
            cuts << cut;
        }
    }
    cuts << frames;
    for (qsizetype at = 0; at + 1 < cuts.size(); ++at) {
        const auto [seekFrame, seekSeconds] =
            seekPoint(keyframeSeconds, rate, cuts.at(at) - lookBehind);
        plan.m_segments << Segment{.firstFrame = cuts.at(at),
                                   .frameCount = cuts.at(at + 1) - cuts.at(at),
                                   .seekSeconds = at == 0 ? 0.0 : seekSeconds,
                                   .seekFrame = at == 0 ? 0 : seekFrame};
    }
    return plan;
}

} // namespace Reelprep
