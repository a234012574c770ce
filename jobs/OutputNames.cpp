#include "OutputNames.h"

namespace Reelprep {

namespace {

const QString UpperCaseExtension = QStringLiteral(".MP4");

struct SplitPath {
    QString directory; // trailing "/" included, empty when there is none
    QString fileName;
};

SplitPath splitPath(const QString& path) {
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/')) + 1;
    return {path.left(cut), path.mid(cut)};
}

// Only the exact upper-case ".MP4" keeps upper case; every occurrence in the name is replaced.
bool hasUpperCaseExtension(const QString& fileName) {
    return fileName.endsWith(UpperCaseExtension, Qt::CaseSensitive);
}

QString replaceUpperCaseExtension(QString fileName, const QString& replacement) {
    return fileName.replace(UpperCaseExtension, replacement, Qt::CaseSensitive);
}

// Drops `count` characters starting `offset` after the last dot, then appends `ending`.
QString replaceAfterLastDot(const QString& fileName, qsizetype offset, qsizetype count,
                            const QString& ending) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return fileName + ending;
    }
    QString result = fileName;
    result.remove(dot + offset, count);
    return result + ending;
}

// "_hq" and "mov" give "_HQ.MOV" for an upper-case input, "_hq.mov" for any other.
QString buildSuffixedName(const QString& infile, bool inSubDirectory, const QString& subDirectory,
                          const QString& tag, const QString& extension) {
    const QString lowerSuffix = tag + QLatin1Char('.') + extension;
    const QString upperSuffix = lowerSuffix.toUpper();
    const SplitPath parts = splitPath(infile);
    const QString directory = inSubDirectory ? parts.directory + subDirectory : parts.directory;
    if (hasUpperCaseExtension(parts.fileName)) {
        return directory + replaceUpperCaseExtension(parts.fileName, upperSuffix);
    }
    return directory + replaceAfterLastDot(parts.fileName, 0, 4, lowerSuffix);
}

} // namespace

QString BuildOutfileName(const QString& infile) {
    const SplitPath parts = splitPath(infile);
    if (hasUpperCaseExtension(parts.fileName)) {
        return parts.directory + replaceUpperCaseExtension(parts.fileName, QStringLiteral(".AVI"));
    }
    return parts.directory + replaceAfterLastDot(parts.fileName, 1, 3, QStringLiteral("avi"));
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
    const SplitPath parts = splitPath(infile);
    const bool upper = hasUpperCaseExtension(parts.fileName);
    const QString name = replaceAfterLastDot(parts.fileName, 1, parts.fileName.size(),
                                             upper ? extension.toUpper() : extension);
    return parts.directory + subDirectory + name;
}

} // namespace Reelprep
