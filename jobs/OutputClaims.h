#pragma once

#include "FolderCase.h"

#include <QHash>
#include <QString>

namespace Reelprep {

// Which input each output of one job table is written for, so that two different inputs never
// write the same file ("a.mp4" and "a.Mp4" both give "a.avi"). Paths are compared as the file
// system resolves them: the folder's real path (symbolic links and "." / ".." resolved) and the
// file name, which in an output folder that ignores letter case (FolderCase) is compared
// ignoring it: "b.mp4" (HQ) and "B_HQ.MP4" (plain) both give "b_hq.avi" there. Inputs are
// compared by their exact names, so that no probe is written beside an input that only gets
// read. Used while the table is built, after the output folders are made; looks at the disk
// (realpath, and FolderCase's probe for output folders) once per folder.
class OutputClaims {
public:
    // Records that `output` is written for `input` and returns nothing, or, when an earlier
    // claim wrote it for another input, returns why this one cannot run (naming both inputs
    // and the output). The same input claiming its output again is no conflict.
    QString claim(const QString& input, const QString& output);

private:
    struct Claim {
        QString input;
        QString output;
    };

    QString realFolder(const QString& folder);
    QString resolved(const QString& path);
    QString outputKey(const QString& output);

    QHash<QString, QString> m_realFolders;      // folder as given -> its real path
    QHash<QString, FolderCase> m_outputFolders; // real path -> how it compares names
    QHash<QString, Claim> m_claims;             // outputKey -> the claim that came first
};

} // namespace Reelprep
