#include "OutputNames.h"

namespace Reelprep {

namespace {

struct SplitPath {
    QString directory; // trailing "/" included, empty when there is none
    QString fileName;
};

SplitPath splitPath(const QString& path) {
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/')) + 1;
    return {path.left(cut), path.mid(cut)};
}

// The extension with its dot (".MTS"), or empty when the name has no dot.
QString extensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

// An extension in upper case (".MP4", ".M2TS") keeps outputs in upper case, as cameras name
// their files.
bool hasUpperCaseExtension(const QString& fileName) {
    const QString extension = extensionOf(fileName);
    return extension.size() > 1 && extension == extension.toUpper() &&
           extension != extension.toLower();
}

// Upper case: every occurrence of the extension in the name is replaced ("X.MP4.MP4" gives
// "X.AVI.AVI"). Any other: everything after the last dot ("clip.m2ts" gives "clip.avi").
QString renamed(const QString& fileName, const QString& suffix) {
    if (hasUpperCaseExtension(fileName)) {
        return QString(fileName).replace(extensionOf(fileName), suffix.toUpper(),
                                         Qt::CaseSensitive);
    }
    return fileName.chopped(extensionOf(fileName).size()) + suffix;
}

// "_hq" and "mov" give "_HQ.MOV" for an upper-case input, "_hq.mov" for any other.
QString buildSuffixedName(const QString& infile, bool inSubDirectory, const QString& subDirectory,
                          const QString& tag, const QString& extension) {
    const SplitPath parts = splitPath(infile);
    const QString directory = inSubDirectory ? parts.directory + subDirectory : parts.directory;
    return directory + renamed(parts.fileName, tag + QLatin1Char('.') + extension);
}

} // namespace

QString BuildOutfileName(const QString& infile, const QString& extension, const QString& tag) {
    return buildSuffixedName(infile, false, {}, tag, extension);
}

QString BuildHQOutfileName(const QString& infile, bool inSubDirectory, const QString& subDirectory,
                           const QString& extension) {
    return buildSuffixedName(infile, inSubDirectory, subDirectory, QStringLiteral("_hq"),
                             extension);
}

QString BuildLQOutfileName(const QString& infile, bool inSubDirectory, const QString& subDirectory,
                           const QString& extension) {
    return buildSuffixedName(infile, inSubDirectory, subDirectory, QStringLiteral("_lq"),
                             extension);
}

QString BuildProxyOutfileName(const QString& infile, const QString& subDirectory,
                              const QString& extension) {
    return buildSuffixedName(infile, true, subDirectory, {}, extension);
}

} // namespace Reelprep
