// The output-name rules (OutputNames) on any input path and typed sub-folder name: the first
// line of the input is the path, the rest the name, taken as JobTable takes it (through
// SubDirectoryName, the usual name when refused). For every output format, each output lands
// in the input's folder or the sub-folder below it and ends in its tag and the format's
// extension, and none is the input itself when Add would list that file.
#include "FolderListing.h"
#include "FuzzCheck.h"
#include "OutputFormat.h"
#include "OutputNames.h"
#include "SubDirectoryName.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace Reelprep;

namespace {

struct Naming {
    QString input;
    QString folder;       // the input's, "/" included; empty when the path has none
    QString subDirectory; // a usable name, "/" included
};

Naming namingOf(const QString& text) {
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    const QString input = newline < 0 ? text : text.left(newline);
    const SubDirectoryName name =
        SubDirectoryName::parse(newline < 0 ? QString() : text.mid(newline + 1));
    return {input, input.left(input.lastIndexOf(QLatin1Char('/')) + 1),
            name.isValid() ? name.name() + QLatin1Char('/') : HQSubDirectory};
}

void checkPlace(const QString& output, const QString& folder, const QString& ending) {
    fuzzCheck(output.left(output.lastIndexOf(QLatin1Char('/')) + 1) == folder,
              "the output in the folder meant for it");
    fuzzCheck(output.endsWith(ending, Qt::CaseInsensitive), "the tag and extension at the end");
}

// Every output in the format, each checked for its place.
QStringList outputsOf(const Naming& naming, const OutputFormat& format) {
    const QString& extension = format.extension;
    const QString below = naming.folder + naming.subDirectory;
    QStringList outputs;
    for (const bool inSubDirectory : {false, true}) {
        const QString folder = inSubDirectory ? below : naming.folder;
        outputs << BuildHQOutfileName(naming.input, inSubDirectory, naming.subDirectory, extension);
        checkPlace(outputs.last(), folder, QStringLiteral("_hq.") + extension);
        outputs << BuildLQOutfileName(naming.input, inSubDirectory, naming.subDirectory, extension);
        checkPlace(outputs.last(), folder, QStringLiteral("_lq.") + extension);
    }
    outputs << BuildProxyOutfileName(naming.input, naming.subDirectory, extension);
    checkPlace(outputs.last(), below, QLatin1Char('.') + extension);
    return outputs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Naming naming =
        namingOf(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    QStringList outputs{BuildOutfileName(naming.input)};
    checkPlace(outputs.last(), naming.folder, QStringLiteral(".avi"));
    for (const OutputFormat& format : outputFormats()) {
        outputs << outputsOf(naming, format);
    }
    if (FolderListing::isListedFileName(naming.input.mid(naming.folder.size()))) {
        fuzzCheck(!outputs.contains(naming.input), "no output overwrites its input");
    }
    return 0;
}
