#include "RollCheckView.h"

#include "CheckListBox.h"

#include <QDir>
#include <QFileInfo>

namespace Reelprep {

RollCheckView::RollCheckView(CheckListBox* list, QObject* parent) : QObject(parent), m_list(list) {}

RollCheckView::~RollCheckView() {
    *m_cancelled = true;
    for (std::thread& read : m_reads) {
        read.join();
    }
}

bool RollCheckView::check(const QString& folder) {
    const QString roll = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!RollVerification::isSealedRoll(roll)) {
        return false;
    }
    ++m_running;
    m_reads.emplace_back([this, roll, cancelled = m_cancelled] {
        const RollVerification::Report report =
            RollVerification::run(roll, RollVerification::Sealing::None, cancelled.get());
        // Queued to the window's thread; the destructor joins this thread before the object
        // and its pending calls go.
        QMetaObject::invokeMethod(
            this, [this, roll, report] { onChecked(roll, report); }, Qt::QueuedConnection);
    });
    return true;
}

void RollCheckView::onChecked(const QString& folder, const RollVerification::Report& report) {
    --m_running;
    m_reports.insert(folder, report);
    annotateRows();
    QStringList lines{report.error.isEmpty() ? report.summary()
                                             : QStringLiteral("Not verified: ") + report.error};
    lines += report.fileLines();
    emit checked(lines);
}

void RollCheckView::annotateRows() {
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        if (!item->data(RollNoteRole).toString().isEmpty()) {
            continue;
        }
        for (auto roll = m_reports.cbegin(); roll != m_reports.cend(); ++roll) {
            const QString prefix = roll.key() + QLatin1Char('/');
            if (!item->text().startsWith(prefix) || !roll.value().error.isEmpty()) {
                continue;
            }
            const QString note = noteFor(item->text().mid(prefix.size()), roll.value());
            const QString tip = item->data(CheckListBox::RecordingTipRole).toString();
            const QString withNote = tip.isEmpty() ? note : tip + QLatin1Char('\n') + note;
            item->setData(RollNoteRole, note);
            item->setData(CheckListBox::RecordingTipRole, withNote);
            item->setToolTip(withNote);
        }
    }
}

QString RollCheckView::noteFor(const QString& path, const RollVerification::Report& report) {
    for (const RollVerification::Failure& failure : report.failed) {
        if (failure.path == path) {
            return QStringLiteral("Not as offloaded: ") + failure.reason + QLatin1Char('.');
        }
    }
    if (report.verified.contains(path)) {
        return QStringLiteral("Verified against the roll's manifest: as offloaded.");
    }
    return QStringLiteral("Not in the roll's manifest: added after the offload.");
}

} // namespace Reelprep
