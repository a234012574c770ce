#include "FrameHashes.h"

#include <QList>
#include <algorithm>

namespace Reelprep {

namespace {

constexpr qsizetype PtsField = 2;
constexpr qsizetype SizeField = 4;
constexpr qsizetype HashField = 5;

// "#tb 0: 1/25" gives 1 and 25.
void readTimeBase(const QByteArray& line, qint64& numerator, qint64& denominator) {
    const qsizetype colon = line.indexOf(':');
    const QList<QByteArray> parts = line.mid(colon + 1).trimmed().split('/');
    if (colon < 0 || parts.size() != 2) {
        return;
    }
    numerator = parts.at(0).toLongLong();
    denominator = parts.at(1).toLongLong();
}

} // namespace

FrameHashes FrameHashes::parse(QByteArrayView text) {
    FrameHashes hashes;
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        if (line.startsWith("#tb 0:")) {
            readTimeBase(line, hashes.m_timeBaseNumerator, hashes.m_timeBaseDenominator);
            continue;
        }
        const QList<QByteArray> fields = line.split(',');
        if (line.startsWith('#') || fields.size() <= HashField) {
            continue;
        }
        hashes.m_frames << Frame{fields.at(PtsField).trimmed().toLongLong(),
                                 fields.at(SizeField).trimmed() + ' ' +
                                     fields.at(HashField).trimmed()};
    }
    return hashes;
}

qsizetype FrameHashes::firstDifference(const FrameHashes& other) const {
    const qsizetype common = std::min(count(), other.count());
    for (qsizetype frame = 0; frame < common; ++frame) {
        if (m_frames.at(frame).sizeAndHash != other.m_frames.at(frame).sizeAndHash) {
            return frame;
        }
    }
    return count() == other.count() ? -1 : common;
}

QString FrameHashes::frameName(qsizetype frame) const {
    QString name = QStringLiteral("frame %1").arg(frame + 1);
    if (frame < 0 || frame >= count() || m_timeBaseDenominator <= 0) {
        return name;
    }
    const double seconds = double(m_frames.at(frame).pts) * double(m_timeBaseNumerator) /
                           double(m_timeBaseDenominator);
    return name + QStringLiteral(" (at %1 s)").arg(QString::number(seconds, 'f', 2));
}

} // namespace Reelprep
