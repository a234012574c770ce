#include "PipedParts.h"

#include "SegmentBudget.h"
#include "SegmentCommand.h"

#include <QFileInfo>
#include <utility>

namespace Reelprep {

namespace {

// A QuickTime file's index is written last, where a reader in one pass finds it too late: the
// part's is moved to its start once it is written (a copy in memory). Its timestamps stay the
// exact ones; Matroska would round them to the millisecond.
bool writesIndexLast(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("mov") || suffix == QStringLiteral("mp4");
}

} // namespace

std::unique_ptr<PipedParts> PipedParts::make(const QString& outputPath, int count, qint64 partBytes,
                                             qint64 otherwiseHeld,
                                             std::chrono::milliseconds patience) {
    std::optional<MemoryPartFolder> folder =
        MemoryPartFolder::create(partBytes, SegmentBudget::availableMemory(), otherwiseHeld);
    if (!folder) {
        return nullptr;
    }
    QStringList parts;
    QStringList pipes;
    for (int number = 1; number <= count; ++number) {
        // The name it would have beside the output, so that a process list tells whose it is.
        const QFileInfo named(SegmentCommand::partPath(outputPath, number, count));
        const QString name = named.fileName();
        parts << folder->filePath(name);
        pipes << folder->filePath(named.completeBaseName() + QStringLiteral(".pipe.") +
                                  named.suffix());
        if (!PartFeeder::makePipe(pipes.last()).isEmpty()) {
            return nullptr;
        }
    }
    return std::unique_ptr<PipedParts>(new PipedParts(std::move(*folder), parts, pipes, patience));
}

QStringList PipedParts::readableInOnePass(QStringList segmentArguments) {
    if (!segmentArguments.isEmpty() && writesIndexLast(segmentArguments.last())) {
        segmentArguments.insert(segmentArguments.size() - 1, QStringLiteral("-movflags"));
        segmentArguments.insert(segmentArguments.size() - 1, QStringLiteral("+faststart"));
    }
    return segmentArguments;
}

QStringList PipedParts::keepingTimecode(QStringList joinArguments, const QString& timecode) const {
    // The parts' map comes after every input name, and the output's name is the last word.
    const qsizetype picture =
        joinArguments.lastIndexOf(QStringLiteral("1:v:0"), joinArguments.size() - 2);
    if (timecode.isEmpty() || picture < 0 || !writesIndexLast(m_parts.value(0))) {
        return joinArguments;
    }
    // Before the job's own options, so that a timecode the job gives still wins.
    joinArguments.insert(picture + 1, QStringLiteral("-metadata:s:v:0"));
    joinArguments.insert(picture + 2, QStringLiteral("timecode=") + timecode);
    return joinArguments;
}

PipedParts::PipedParts(MemoryPartFolder folder, QStringList parts, QStringList pipes,
                       std::chrono::milliseconds patience)
    : m_folder(std::move(folder)), m_parts(std::move(parts)), m_pipes(std::move(pipes)),
      m_feeder(std::make_unique<PartFeeder>(m_pipes, patience)) {}

PipedParts::~PipedParts() {
    m_feeder.reset();
}

} // namespace Reelprep
