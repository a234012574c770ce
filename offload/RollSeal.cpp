#include "RollSeal.h"

#include "C4Id.h"
#include "DirectoryHash.h"
#include "DurableFile.h"
#include "MhlGeneration.h"
#include "MhlHistory.h"
#include "RollListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Reelprep {

namespace {

// Each folder with its date: as listed, or (a folder the listing leaves out) as on the disk.
QList<MhlGeneration::Folder> foldersOf(const RollSeal::Request& request,
                                       const QList<RollListing::Entry>& listed,
                                       const QHash<QString, DirectoryHash::Hashes>& hashes) {
    QHash<QString, QDateTime> dates;
    for (const RollListing::Entry& folder : listed) {
        dates.insert(folder.path, folder.lastModificationDate);
    }
    QList<MhlGeneration::Folder> folders;
    for (auto folder = hashes.cbegin(); folder != hashes.cend(); ++folder) {
        const QString& path = folder.key();
        const QDateTime date =
            dates.contains(path)
                ? dates.value(path)
                : QFileInfo(QDir(request.rollFolder).filePath(path)).lastModified().toUTC();
        folders.append({path, date, folder.value()});
    }
    return folders;
}

MhlGeneration::Content contentOf(const RollSeal::Request& request) {
    const QList<RollListing::Entry> listed =
        RollListing::of(request.rollFolder, request.ignorePatterns).folders;
    QStringList folderPaths;
    for (const RollListing::Entry& folder : listed) {
        folderPaths.append(folder.path);
    }
    const QHash<QString, DirectoryHash::Hashes> hashes =
        DirectoryHash::ofRoll(request.files, folderPaths);
    MhlGeneration::Content content;
    content.process = request.process;
    // Whole seconds: the file name and the dates inside carry no more.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    content.creationDate = now.addMSecs(-now.time().msec());
    content.hostName = QSysInfo::machineHostName();
    content.toolName = QStringLiteral("Reelprep");
    content.toolVersion = QStringLiteral(REELPREP_VERSION);
    content.ignorePatterns = request.ignorePatterns;
    content.root = hashes.value(QString());
    content.files = request.files;
    content.folders = foldersOf(request, listed, hashes);
    return content;
}

// Two runs sealing one roll at once (an offload and a verification) each take the next number
// and the chain as they find them: the manifests' folder is held under a lock for the whole
// seal. Where the file system has no locks (FUSE), it is sealed without one.
class ManifestFolderLock {
public:
    explicit ManifestFolderLock(const QString& folder)
        : m_descriptor(
              ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_descriptor >= 0) {
            ::flock(m_descriptor, LOCK_EX);
        }
    }
    ~ManifestFolderLock() {
        if (m_descriptor >= 0) {
            ::close(m_descriptor); // the lock goes with it
        }
    }
    ManifestFolderLock(const ManifestFolderLock&) = delete;
    ManifestFolderLock& operator=(const ManifestFolderLock&) = delete;

private:
    int m_descriptor;
};

} // namespace

QStringList RollSeal::defaultIgnorePatterns() {
    return RollListing::defaultIgnorePatterns();
}

RollSeal::Result RollSeal::seal(const Request& request) {
    Result result;
    const QString folder = MhlHistory::folderOf(request.rollFolder);
    if (!QDir().mkpath(folder)) {
        result.error = folder + QStringLiteral(" cannot be made");
        return result;
    }
    const ManifestFolderLock lock(folder);
    const MhlHistory history = MhlHistory::read(request.rollFolder);
    if (!history.isValid()) {
        result.error = history.error();
        return result;
    }
    const MhlGeneration::Content content = contentOf(request);
    const QByteArray xml = MhlGeneration::xml(content);
    const int number = history.nextSequenceNumber();
    const QString name = MhlGeneration::fileName(number, request.rollName, content.creationDate);
    result.generationPath = folder + u'/' + name;
    if (!DurableFile::write(result.generationPath, xml, DurableFile::Existing::Kept,
                            &result.error)) {
        result.error = result.generationPath + QStringLiteral(": ") + result.error;
        return result;
    }
    QList<MhlChain::Link> chain = history.chain();
    chain.append({number, name, C4Id::of(xml)});
    const QString chainPath = folder + u'/' + MhlChain::FileName;
    if (!DurableFile::write(chainPath, MhlChain::xml(chain), DurableFile::Existing::Replaced,
                            &result.error)) {
        result.error = chainPath + QStringLiteral(": ") + result.error;
        return result;
    }
    result.sealed = true;
    return result;
}

} // namespace Reelprep
