#include "OutputPlacement.h"

#include "OutputNames.h"
#include "SubDirectoryName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace Reelprep {

QString outputFolderFor(const InputFile& input, const QString& outputDirectory) {
    QString inputFolder = QFileInfo(input.path).path();
    if (outputDirectory.isEmpty()) {
        return inputFolder;
    }
    QString base = QDir::cleanPath(outputDirectory);
    if (input.addedFolder.isEmpty()) {
        return base;
    }
    const QString below = QDir(input.addedFolder).relativeFilePath(inputFolder);
    if (below.startsWith(QStringLiteral(".."))) {
        return base; // not below the folder it came with: treated as a file on its own
    }
    return QDir::cleanPath(base + QLatin1Char('/') + QFileInfo(input.addedFolder).fileName() +
                           QLatin1Char('/') + below);
}

QString prepareOutputDirectory(const QString& outputDirectory) {
    const std::filesystem::path folder(QFile::encodeName(outputDirectory).toStdString());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return QStringLiteral("The output folder \"%1\" cannot be created: %2.")
            .arg(outputDirectory, QString::fromStdString(error.message()));
    }
    if (!std::filesystem::is_directory(folder, error)) {
        return QStringLiteral("The output folder \"%1\" cannot be used: a file of that name is "
                              "in the way.")
            .arg(outputDirectory);
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return QStringLiteral("The output folder \"%1\" cannot be written to: %2.")
            .arg(outputDirectory, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {};
}

void skipOutputFolders(FolderListing::Options& listing, const JobOptions& options) {
    const auto usable = [](const QString& typed, const QString& usual) {
        const SubDirectoryName name = SubDirectoryName::parse(typed);
        return name.isValid() ? name.name() : usual.chopped(1);
    };
    listing.skippedFolderNames = {usable(options.subDirectoryNameHQ, HQSubDirectory),
                                  usable(options.subDirectoryNameLQ, LQSubDirectory)};
    listing.skippedFolder = options.outputDirectory;
}

} // namespace Reelprep
