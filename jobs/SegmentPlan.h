#pragma once

#include "FrameRate.h"

#include <QList>

namespace Reelprep {

// One segment of a conversion: the frames [firstFrame, firstFrame + frameCount) of the
// conversion's constant-rate timeline, decoded from the source's keyframe at seekSeconds (from
// the source's start), which the timeline shows at seekFrame.
struct Segment {
    qint64 firstFrame = 0;
    qint64 frameCount = 0;
    double seekSeconds = 0.0;
    qint64 seekFrame = 0;

    qint64 endFrame() const { return firstFrame + frameCount; }
    // Frames decoded before the segment's own: decoded twice, once by the segment before.
    qint64 framesDecodedTwice() const { return firstFrame - seekFrame; }
    bool operator==(const Segment& other) const = default;
};

// How a clip is cut into segments that several ffmpeg encode at once. The cuts are frame
// boundaries of the timeline the conversion writes (a variable-rate clip's constant rate, an
// interlaced clip's frames, never its fields), so that the parts joined are frame for frame the
// single pass's output. A cut goes on a keyframe of the source near where an even split puts
// it, so that no frame is decoded twice; where none is near, it stays where the even split put
// it and the segment decodes from the keyframe before. Pure.
class SegmentPlan {
public:
    SegmentPlan() = default;

    // `frames`: the frames the conversion writes at `rate`; `keyframeSeconds`: the source's
    // keyframes' times from its start, in any order; `parts`: how many segments are wanted. A
    // clip of fewer frames than parts gets one segment per frame; an unknown rate or no frames
    // give one segment, the whole clip. `lookBehind`: the frames before its first that a
    // segment's filters need (a deinterlacer reads the frame before): it decodes from a keyframe
    // that many frames earlier, and cuts go that many frames after a keyframe.
    static SegmentPlan cut(qint64 frames, const FrameRate& rate,
                           const QList<double>& keyframeSeconds, int parts, int lookBehind = 0);

    // As cut(), but with fewer parts where that many would decode more than a twentieth of the
    // frames twice (a clip with few keyframes, a camera's long GOP): what each segment decodes
    // before its own frames is work the single pass does not do.
    static SegmentPlan cutSparingly(qint64 frames, const FrameRate& rate,
                                    const QList<double>& keyframeSeconds, int parts,
                                    int lookBehind = 0);
    // The frames the segments decode before their own, all together.
    qint64 framesDecodedTwice() const;

    const QList<Segment>& segments() const { return m_segments; }
    qsizetype count() const { return m_segments.size(); }
    // One segment: the clip runs as a single pass.
    bool isWhole() const { return m_segments.size() <= 1; }
    qint64 frames() const { return m_segments.isEmpty() ? 0 : m_segments.constLast().endFrame(); }

    // "segment 3 of 8 (frames 150 to 224, from 0:06.00)": where segment `index` (from 0) lies,
    // its frames shown from `firstSlot` on the timeline of `rate`.
    QString describe(int index, qint64 firstSlot, const FrameRate& rate) const;

    // Where the timeline shows frame `frame`, exactly: frame * denominator / numerator seconds.
    static double frameSeconds(qint64 frame, const FrameRate& rate);
    // The timeline's frame that shows a source picture of `seconds`: the nearest slot, as
    // ffmpeg's fps filter rounds.
    static qint64 frameAt(double seconds, const FrameRate& rate);

private:
    QList<Segment> m_segments;
};

} // namespace Reelprep
