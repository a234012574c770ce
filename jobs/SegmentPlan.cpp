#include "SegmentPlan.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace Reelprep {

namespace {

// "0:06.00", "1:02:03.40": where a frame is shown, from the clip's start.
QString clockText(double seconds) {
    const auto hundredths = qint64(std::llround(std::max(seconds, 0.0) * 100.0));
    const qint64 wholeSeconds = hundredths / 100;
    const qint64 hours = wholeSeconds / 3600;
    const qint64 minutes = wholeSeconds / 60 % 60;
    const QString rest = QStringLiteral("%1.%2")
                             .arg(wholeSeconds % 60, 2, 10, QLatin1Char('0'))
                             .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:%2:%3")
                           .arg(hours)
                           .arg(minutes, 2, 10, QLatin1Char('0'))
                           .arg(rest)
                     : QStringLiteral("%1:%2").arg(minutes).arg(rest);
}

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

QString SegmentPlan::describe(int index, qint64 firstSlot, const FrameRate& rate) const {
    const Segment& planned = m_segments.at(index);
    return QStringLiteral("segment %1 of %2 (frames %3 to %4, from %5)")
        .arg(index + 1)
        .arg(m_segments.size())
        .arg(planned.firstFrame)
        .arg(planned.endFrame() - 1)
        .arg(clockText(frameSeconds(firstSlot + planned.firstFrame, rate)));
}

} // namespace Reelprep
