#include "SegmentShareRun.h"

#include "OutputFormat.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>
#include <unistd.h>
#include <utility>

namespace Reelprep {

namespace {

QString segmentNumbers(const QList<int>& indexes) {
    QStringList numbers;
    for (const int index : indexes) {
        numbers << QString::number(index + 1);
    }
    return numbers.join(QStringLiteral(", "));
}

} // namespace

SegmentShareRun::SegmentShareRun(Job job, RunSettings::SegmentShare share, bool replacesOutput)
    : m_job(std::move(job)), m_share(share), m_replacesOutput(replacesOutput),
      m_segments(share.count) {
    m_rendezvous.emplace(m_job.output, m_segments, QString(), m_replacesOutput);
}

// The same clip as it is now, the same conversion, the same count: runs that agree on these
// cut it alike, wherever they run.
QByteArray SegmentShareRun::plan() const {
    const QFileInfo input(m_job.input);
    QStringList lines{m_job.input, QString::number(input.size()),
                      QString::number(input.lastModified().toMSecsSinceEpoch()),
                      m_job.format != nullptr ? m_job.format->id : QString(),
                      QString::number(m_share.count)};
    lines << m_job.laterParts << m_job.arguments;
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

QString SegmentShareRun::open() {
    return m_rendezvous->open(plan());
}

// Host and process: two runs of the same segment at once never write into one file.
QString SegmentShareRun::writingPath() const {
    return QStringLiteral("%1/segment-%2-%3-%4.%5")
        .arg(m_rendezvous->folder(), QString::number(m_share.index + 1),
             QSysInfo::machineHostName(), QString::number(::getpid()),
             QFileInfo(m_job.output).suffix());
}

SegmentShareRun::Next SegmentShareRun::afterSegment(const QString& written, qint64 frames,
                                                    int segments) {
    // The parts keep the container the segment's conversion wrote them in.
    m_segments = segments;
    m_rendezvous.emplace(m_job.output, m_segments, QLatin1Char('.') + QFileInfo(written).suffix(),
                         m_replacesOutput);
    if (const QString error =
            m_rendezvous->placePart(m_share.index, written, QByteArray::number(frames));
        !error.isEmpty()) {
        if (m_rendezvous->joinIsOver()) {
            m_reason = QStringLiteral("another run has joined the segments");
            return Next::Done;
        }
        m_reason = error;
        return Next::Fail;
    }
    return turn();
}

SegmentShareRun::Next SegmentShareRun::withoutSegment(int segments) {
    m_segments = segments;
    m_rendezvous.emplace(m_job.output, m_segments, QString(), m_replacesOutput);
    m_rendezvous->leave();
    m_reason = QStringLiteral("the clip is cut into %1 segments: none is number %2")
                   .arg(segments)
                   .arg(m_share.index + 1);
    return Next::Done;
}

SegmentShareRun::Next SegmentShareRun::turn() {
    switch (m_rendezvous->takeTurn()) {
    case SegmentRendezvous::Turn::Waiting:
        m_reason = QStringLiteral("segment %1 of %2 in place; the run that puts the last one in "
                                  "place joins them (waiting for %3)")
                       .arg(m_share.index + 1)
                       .arg(m_segments)
                       .arg(segmentNumbers(m_rendezvous->missingParts()));
        return Next::Wait;
    case SegmentRendezvous::Turn::Joining:
        m_reason = QStringLiteral("joined from %1 segments").arg(m_segments);
        return Next::Join;
    case SegmentRendezvous::Turn::JoinedElsewhere:
        m_rendezvous->leave(m_rendezvous->partPath(m_share.index));
        m_reason = QStringLiteral("segment %1 of %2 in place; another run joins them")
                       .arg(m_share.index + 1)
                       .arg(m_segments);
        return Next::Done;
    case SegmentRendezvous::Turn::Unsure:
        m_reason = QStringLiteral("the segments are in place, but \"%1\" holds a claim to join "
                                  "them that cannot be told alive here (no locks reach this "
                                  "folder); remove it if no run is joining them")
                       .arg(m_rendezvous->claimPath());
        return Next::Fail;
    }
    return Next::Fail;
}

QStringList SegmentShareRun::parts() const {
    QStringList paths;
    for (int index = 0; index < m_segments; ++index) {
        paths << m_rendezvous->partPath(index);
    }
    return paths;
}

QList<qint64> SegmentShareRun::partFrames() const {
    QList<qint64> frames;
    for (int index = 0; index < m_segments; ++index) {
        frames << m_rendezvous->partRecord(index).toLongLong();
    }
    return frames;
}

void SegmentShareRun::joined() {
    m_rendezvous->finish();
}

void SegmentShareRun::joinFailed() {
    m_rendezvous->giveUp();
}

} // namespace Reelprep
