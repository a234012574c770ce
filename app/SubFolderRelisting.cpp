#include "SubFolderRelisting.h"

#include "CheckListBox.h"

#include <QSet>

namespace Reelprep {

void SubFolderRelisting::folderAdded(const QString& folder) {
    if (!m_added.contains(folder)) {
        m_added << folder;
    }
}

void SubFolderRelisting::cleared() {
    m_added.clear();
    m_relisting.clear();
}

QStringList SubFolderRelisting::relist() {
    m_relisting << m_added;
    return m_added;
}

QList<InputFile> SubFolderRelisting::notListed(const QList<InputFile>& recordings,
                                               const QListWidget& list) {
    QSet<QString> listed;
    for (int row = 0; row < list.count(); ++row) {
        listed << CheckListBox::recordingOf(list.model()->index(row, 0)).path;
    }
    QList<InputFile> fresh;
    for (const InputFile& recording : recordings) {
        if (!listed.contains(recording.path)) {
            fresh << recording;
        }
    }
    return fresh;
}

} // namespace Reelprep
