#include "FolderListing.h"

#include "EntryCheck.h"
#include "OutputFormat.h"
#include "OutputNames.h"
#include "cameras/CardRecordings.h"
#include "cameras/CardRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace Reelprep {

bool FolderListing::isHiddenFileName(const QString& fileName) {
    return fileName.startsWith(QLatin1Char('.'));
}

namespace {

const QStringList InputExtensions = {
    QStringLiteral("mp4"),  QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("mts"),
    QStringLiteral("m2ts"), QStringLiteral("mxf"), QStringLiteral("mkv")};

// Whether some output format writes files with this extension ("mov"; not "mp4").
bool isWrittenExtension(const QString& extension) {
    const QList<OutputFormat>& formats = outputFormats();
    return std::any_of(formats.begin(), formats.end(), [&](const OutputFormat& format) {
        return extension.compare(format.extension, Qt::CaseInsensitive) == 0;
    });
}

// "hq|lq|copy": what an output's name adds to its clip's, for a pattern.
QString outputTags() {
    QStringList tags = {QStringLiteral("hq"), QStringLiteral("lq")};
    for (const OutputFormat& format : outputFormats()) {
        if (!format.plainNameTag.isEmpty()) {
            tags << QRegularExpression::escape(format.plainNameTag.mid(1));
        }
    }
    return tags.join(QLatin1Char('|'));
}

// "clip_hq.mov" -> "clip": the input an output of this name would come from, without its
// extension; empty for a name no output has (a format's extension after "_hq", "_lq" or a
// copy's tag).
QString outputOf(const QString& fileName) {
    static const QRegularExpression Output(
        QStringLiteral("^(.+)_(%1)\\.([^.]+)$").arg(outputTags()),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = Output.match(fileName);
    return match.hasMatch() && isWrittenExtension(match.captured(3)) ? match.captured(1)
                                                                     : QString();
}

QString withoutExtension(const QString& fileName) {
    return fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
}

} // namespace

bool FolderListing::isListedFileName(const QString& fileName) {
    const QString extension = QFileInfo(fileName).suffix();
    return !isHiddenFileName(fileName) && !isPartialFileName(fileName) &&
           fileName.contains(QLatin1Char('.')) &&
           InputExtensions.contains(extension, Qt::CaseInsensitive);
}

bool FolderListing::entersSubFolder(const QString& folder, const Options& options) {
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QString name = QFileInfo(path).fileName();
    return !isHiddenFileName(name) && !options.skippedFolderNames.contains(name) &&
           CardRecordings::ownFolderHolds(path).isEmpty() &&
           (options.skippedFolder.isEmpty() ||
            path != QDir::cleanPath(QDir(options.skippedFolder).absolutePath()));
}

QString FolderListing::listedExtensions() {
    QStringList dotted;
    for (const QString& extension : InputExtensions) {
        dotted << QLatin1Char('.') + extension;
    }
    const QString last = dotted.takeLast();
    return QLatin1Char('(') + dotted.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last +
           QLatin1Char(')');
}

// The outputs of a file that is listed too; a clip that merely ends in "_hq" stays.
QStringList FolderListing::withoutOwnOutputs(const QStringList& files) {
    // Each clip by its name without the extension, in any letter case: "clip" -> "clip.mp4".
    QHash<QString, QString> inputs;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        inputs.insert(withoutExtension(name).toLower(), name);
    }
    QStringList kept;
    for (const QString& file : files) {
        const QString source = inputs.value(outputOf(QFileInfo(file).fileName()).toLower());
        if (!source.isEmpty()) {
            m_problems << QStringLiteral("Left out \"%1\": an output of \"%2\", not a clip.")
                              .arg(file, source);
        } else {
            kept << file;
        }
    }
    return kept;
}

QList<InputFile> FolderListing::recordingsOf(const QStringList& clips, const Options& options) {
    QList<InputFile> files;
    for (const Recording& recording : CardRecordings::group(clips, options.joinParts)) {
        InputFile file(recording.parts.first());
        file.laterParts = recording.parts.mid(1);
        file.cameraProxies = recording.cameraProxies;
        file.sidecar = recording.sidecar;
        files << file;
    }
    return files;
}

FolderListing FolderListing::list(const QString& folder, const Options& options) {
    FolderListing listing;
    Options walking = options;
    if (!walking.skippedFolder.isEmpty()) {
        walking.skippedFolder = QDir::cleanPath(QDir(walking.skippedFolder).absolutePath());
    }
    const QString root = QDir(folder).absolutePath();
    listing.walk(root, walking);
    // A card's clips are folders down, where no one would look without being told.
    if (!walking.recursive && CardRoot::isCardRoot(root)) {
        for (const QString& clips : CardRoot::clipFolders(root)) {
            if (entersSubFolder(clips, walking)) {
                listing.walk(clips, walking);
            }
        }
    }
    const auto byPath = [](const QString& left, const QString& right) {
        return left.compare(right, Qt::CaseInsensitive) < 0;
    };
    std::sort(listing.m_files.begin(), listing.m_files.end(), byPath);
    std::sort(listing.m_recordings.begin(), listing.m_recordings.end(),
              [&](const InputFile& left, const InputFile& right) {
                  return byPath(left.path, right.path);
              });
    for (InputFile& recording : listing.m_recordings) {
        recording.addedFolder = root;
    }
    return listing;
}

bool FolderListing::passesOwnFolder(const QString& folder) {
    const QString holds = CardRecordings::ownFolderHolds(folder);
    if (holds.isEmpty()) {
        return false;
    }
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    if (std::any_of(entries.begin(), entries.end(), isListedFileName)) {
        m_problems << QStringLiteral("Left out \"%1\": it holds %2, not clips.").arg(folder, holds);
    }
    return true;
}

void FolderListing::walk(const QString& folder, const Options& options) {
    if (options.cancelled && options.cancelled()) {
        return;
    }
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isReadable() || !folderInfo.isExecutable()) {
        m_problems << QStringLiteral("Skipped \"%1\": the folder cannot be read.").arg(folder);
        return;
    }
    const QString canonical = folderInfo.canonicalFilePath();
    if (m_walkedFolders.contains(canonical)) {
        m_problems << QStringLiteral("Skipped \"%1\": it leads back to \"%2\", already listed.")
                          .arg(folder, canonical);
        return;
    }
    m_walkedFolders.insert(canonical);

    if (passesOwnFolder(folder)) {
        return;
    }
    QStringList subFolders;
    QStringList files;
    // System entries too (FIFOs, links that lead nowhere): one named as a clip is said.
    const QDir::Filters filters =
        (options.recursive ? QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files) |
        QDir::System;
    QDirIterator entries(folder, filters);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString name = entry.fileName();
        if (entry.isDir()) {
            if (entersSubFolder(entry.absoluteFilePath(), options)) {
                subFolders << entry.absoluteFilePath();
            } else {
                passesOwnFolder(entry.absoluteFilePath()); // for its note
            }
        } else if (isListedFileName(name)) {
            if (entry.isFile()) {
                files << entry.absoluteFilePath();
            } else if (const QString what = EntryCheck::notAFile(entry.absoluteFilePath());
                       !what.isEmpty()) {
                m_problems << QStringLiteral("Skipped \"%1\": it is %2.")
                                  .arg(entry.absoluteFilePath(), what);
            }
        }
    }
    // Said, not passed over: a clip or a folder of clips that would otherwise vanish.
    for (const EntryCheck::UnreadableName& entry : EntryCheck::unreadableNames(folder)) {
        if (entry.folder ? options.recursive : isListedFileName(entry.name)) {
            m_problems << QStringLiteral("Skipped \"%1/%2\": its name %3.")
                              .arg(folder, entry.name, EntryCheck::notUtf8Reason());
        }
    }
    const QStringList clips = withoutOwnOutputs(files);
    m_files += clips;
    m_recordings += recordingsOf(clips, options);
    for (const QString& subFolder : subFolders) {
        walk(subFolder, options);
    }
}

} // namespace Reelprep
