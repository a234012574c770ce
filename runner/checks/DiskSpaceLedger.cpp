#include "DiskSpaceLedger.h"

#include "DiskGuard.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <utility>

namespace Reelprep {

DiskSpaceLedger::DiskSpaceLedger(FreeBytes freeBytes) : m_freeBytes(std::move(freeBytes)) {}

QString DiskSpaceLedger::reserve(const Job& job, const MediaInfo& input) {
    const qint64 estimate = estimateOutputBytes(job, input);
    if (estimate <= 0 || !m_freeBytes) {
        return {};
    }
    const QString folder = QFileInfo(job.output).path();
    const qint64 required = requiredBytes(estimate);
    const qint64 free = m_freeBytes(folder);
    const qint64 held = free < 0 ? 0 : heldBytes(folder);
    if (QString problem = diskSpaceProblem(required, free - held); !problem.isEmpty()) {
        if (held > 0) {
            problem += QStringLiteral(" (the conversions under way still need about %1)")
                           .arg(readableSize(held));
        }
        return problem;
    }
    m_holds.insert(job.output, {QStorageInfo(folder).rootPath(), estimate, {}});
    return {};
}

bool DiskSpaceLedger::reserveSegmentParts(const Job& job, const MediaInfo& input) {
    const auto hold = m_holds.find(job.output);
    // No hold: nothing was estimated for it, and nothing more is.
    if (hold == m_holds.end() || !m_freeBytes) {
        return true;
    }
    const qint64 estimate = estimateOutputBytes(job, input);
    const QString folder = QFileInfo(job.output).path();
    const qint64 free = m_freeBytes(folder);
    if (free >= 0 &&
        !diskSpaceProblem(requiredBytes(estimate), free - heldBytes(folder)).isEmpty()) {
        return false;
    }
    hold->bytes += estimate;
    return true;
}

void DiskSpaceLedger::writesTo(const Job& job, const QString& writtenPath) {
    if (const auto hold = m_holds.find(job.output); hold != m_holds.end()) {
        hold->writtenPath = writtenPath;
    }
}

void DiskSpaceLedger::release(const Job& job) {
    m_holds.remove(job.output);
}

qint64 DiskSpaceLedger::heldBytes(const QString& folder) const {
    if (m_holds.isEmpty()) {
        return 0;
    }
    const QString fileSystem = QStorageInfo(folder).rootPath();
    qint64 held = 0;
    for (const Hold& hold : m_holds) {
        if (hold.fileSystem == fileSystem) {
            const qint64 written =
                hold.writtenPath.isEmpty() ? 0 : QFileInfo(hold.writtenPath).size();
            held += std::max<qint64>(0, hold.bytes - written);
        }
    }
    return held;
}

} // namespace Reelprep
