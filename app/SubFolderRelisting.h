#pragma once

#include "InputFile.h"

#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;

namespace Reelprep {

// What ticking "Include sub-folders" does to the list: the folders added so far are listed
// again, now with their sub-folders, and of what comes back only the clips the list does not
// hold yet are added, so none is listed twice. Unticking leaves the list as it is. Plain
// bookkeeping for the window, which lists the folders; window's thread only.
class SubFolderRelisting {
public:
    // A folder was added (by Add, Enter in the folder field, a drop or the command line).
    void folderAdded(const QString& folder);
    // The list was cleared: no folder is in it any more, and no listing under way counts.
    void cleared();
    // The folders to list again, each now awaited as a relisting.
    QStringList relist();
    // Whether the listing of `folder` that came back is an awaited relisting (no longer
    // awaited once told).
    bool takeRelisting(const QString& folder) { return m_relisting.removeOne(folder); }
    // Those of `recordings` whose path no row of `list` holds yet.
    static QList<InputFile> notListed(const QList<InputFile>& recordings, const QListWidget& list);

private:
    QStringList m_added;     // each once, in the order added
    QStringList m_relisting; // awaited, in the order asked
};

} // namespace Reelprep
