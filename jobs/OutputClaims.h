#pragma once

#include <QHash>
#include <QString>

namespace Reelprep {

// Which input each output of one job table is written for, so that two different inputs never
// write the same file ("a.mp4" and "a.Mp4" both give "a.avi"). Paths are compared as the file
// system resolves them: the folder's real path (symbolic links and "." / ".." resolved) and the
// file name. Used while the table is built; looks at the disk (realpath) once per folder.
class OutputClaims {
public:
    // Records that `output` is written for `input` and returns nothing, or, when an earlier
    // claim wrote it for another input, returns why this one cannot run (naming both inputs
    // and the output). The same input claiming its output again is no conflict.
    QString claim(const QString& input, const QString& output);

private:
    QString resolved(const QString& path);

    QHash<QString, QString> m_folders;       // folder as given -> its real path
    QHash<QString, QString> m_inputOfOutput; // resolved output -> input as given
};

} // namespace Reelprep
