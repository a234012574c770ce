#pragma once

#include <QString>

namespace Reelprep {

// Output paths derived from an input path. Pure string functions: they neither look at nor
// create anything on disk (CreateArgsList creates the sub-directories). "/" separates
// directories; a backslash is an ordinary file-name character.

// The sub-directory names unless the user names others (JobOptions); the one place they are
// written. The second pair has the "/" the window shows and the names are built with.
inline const QString HQSubDirectoryName = QStringLiteral("AVI_HQ");
inline const QString LQSubDirectoryName = QStringLiteral("MPG_LQ");
inline const QString HQSubDirectory = HQSubDirectoryName + QLatin1Char('/');
inline const QString LQSubDirectory = LQSubDirectoryName + QLatin1Char('/');

// What marks the temporary file an output is written to before it takes its name
// ("clip_hq.reelprep-partial.mov", OutputStaging): such a file is never an input.
inline const QString PartialFileMark = QStringLiteral(".reelprep-partial");
inline bool isPartialFileName(const QString& fileName) {
    return fileName.contains(PartialFileMark);
}

// "/v/A.MP4" -> "/v/A.AVI", "/v/a.mp4" -> "/v/a.avi"; a copy into another container names it
// and may add a tag: "mov" and "_copy" give "/v/A_COPY.MOV", "/v/a_copy.mov".
QString BuildOutfileName(const QString& infile, const QString& extension = QStringLiteral("avi"),
                         const QString& tag = {});
// "/v/A.MP4" -> "/v/A_HQ.AVI" or, with the sub-directory, "/v/AVI_HQ/A_HQ.AVI".
// `subDirectory` is a single folder name with its "/" (see SubDirectoryName); `extension` the
// output format's, lower case ("mov" gives "/v/A_HQ.MOV", "/v/a_hq.mov").
QString BuildHQOutfileName(const QString& infile, bool inSubDirectory,
                           const QString& subDirectory = HQSubDirectory,
                           const QString& extension = QStringLiteral("avi"));
// "/v/A.MP4" -> "/v/A_LQ.MPG" or, with the sub-directory, "/v/MPG_LQ/A_LQ.MPG".
QString BuildLQOutfileName(const QString& infile, bool inSubDirectory,
                           const QString& subDirectory = LQSubDirectory,
                           const QString& extension = QStringLiteral("mpg"));

// "/v/A.MP4" -> "/v/Proxy/A.MOV", "/v/a.mp4" -> "/v/Proxy/a.mov": the LQ file named as its
// clip, always in `subDirectory`, as editors look for a proxy.
QString BuildProxyOutfileName(const QString& infile, const QString& subDirectory,
                              const QString& extension);

} // namespace Reelprep
