#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace Reelprep {

// The per-frame hashes of one video stream as ffmpeg's framemd5 or framecrc muxer writes them:
// header lines starting with "#" (among them "#tb 0: NUM/DEN"), then one line per frame,
// "stream, dts, pts, duration, size, hash". Plain value; pure.
class FrameHashes {
public:
    static FrameHashes parse(QByteArrayView text);
    // The muxer that writes them: MD5 (framemd5) where they are kept, as archives expect; for
    // a comparison alone, Adler-32 (framecrc), which costs a fraction of MD5 per picture.
    static QString muxer(bool kept) {
        return kept ? QStringLiteral("framemd5") : QStringLiteral("framecrc");
    }

    qsizetype count() const { return m_frames.size(); }
    // The first frame, counted from 0, whose picture differs from `other`'s at the same place;
    // -1 when every frame of both is the same. Only meaningful for equal counts.
    qsizetype firstDifference(const FrameHashes& other) const;
    // "frame 13 (at 0.48 s)": a frame counted from 0, named as a player counts it, from 1.
    QString frameName(qsizetype frame) const;

private:
    struct Frame {
        qint64 pts = 0;
        QByteArray sizeAndHash; // two frames are the same picture when both agree
    };
    QList<Frame> m_frames;
    qint64 m_timeBaseNumerator = 0;
    qint64 m_timeBaseDenominator = 0;
};

} // namespace Reelprep
