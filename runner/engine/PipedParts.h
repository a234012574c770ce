#pragma once

#include "PartFeeder.h"
#include "staging/MemoryPartFolder.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace Reelprep {

// Where the parts of one conversion in segments go when memory holds them: files in a private
// folder in memory (MemoryPartFolder), each with a FIFO that the join reads in its place, and
// the PartFeeder that pipes each checked part into its FIFO in order while later segments are
// still written. The join's ffmpeg starts at once, and the output's disk sees the picture once.
// A part read through a FIFO is read in one pass, without seeking: readableInOnePass().
// Everything goes with the object: the feeder first, then the folder. On the runner's thread.
class PipedParts {
public:
    // For `count` parts of about `partBytes` in all (the output's estimated size) of the output
    // written at `outputPath`, or null where memory would not hold them (MemoryPartFolder).
    // `patience`: the feeder's (PartFeeder).
    static std::unique_ptr<PipedParts> make(const QString& outputPath, int count, qint64 partBytes,
                                            qint64 otherwiseHeld,
                                            std::chrono::milliseconds patience);

    PipedParts(const PipedParts&) = delete;
    PipedParts& operator=(const PipedParts&) = delete;
    ~PipedParts();

    // Where each segment writes its part.
    const QStringList& parts() const { return m_parts; }
    // What the join reads in their place, in order.
    const QStringList& pipes() const { return m_pipes; }
    PartFeeder& feeder() { return *m_feeder; }

    // A segment's arguments (part last) made to write a part that a reader takes in one pass:
    // a QuickTime part with its index first.
    static QStringList readableInOnePass(QStringList segmentArguments);
    // The join's arguments (SegmentCommand::joinArguments) over these parts, given the
    // picture's start `timecode` from the input (MediaInfo::timecode) where the parts cannot
    // carry it: a QuickTime reader in one pass never reaches a timecode track's sample.
    QStringList keepingTimecode(QStringList joinArguments, const QString& timecode) const;

private:
    PipedParts(MemoryPartFolder folder, QStringList parts, QStringList pipes,
               std::chrono::milliseconds patience);

    MemoryPartFolder m_folder;
    QStringList m_parts;
    QStringList m_pipes;
    std::unique_ptr<PartFeeder> m_feeder; // last: stopped before the folder goes
};

} // namespace Reelprep
