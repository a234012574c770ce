#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Reelprep {

// How ffmpeg reads a recording the camera split into parts. One part is "-i PATH"; several go
// through ffmpeg's concat demuxer, which joins them without re-encoding. Its list travels
// inside the argument as a data: URL, so that no list file is made or left behind (a job line
// of --list-jobs makes nothing on disk), and each name is quoted in it, so that no name can add
// a directive or change what ffmpeg reads. Pure functions.
class JoinedInput {
public:
    // "-i PATH", or "-f concat -safe 0 -i data:..." for several parts, in their order.
    // `seconds`: each part's length as probed, or empty; given for every part, ffmpeg knows the
    // whole length (its progress) without opening each part first.
    static QStringList arguments(const QStringList& parts, const QList<double>& seconds = {});
    // The concat demuxer's list of the parts, one quoted "file" line each, and its "duration"
    // where `seconds` gives every part's.
    static QString concatList(const QStringList& parts, const QList<double>& seconds = {});
    // Why the concat list cannot name this part (its name holds a line break, which ends a
    // line of the list), or empty when it can.
    static QString unlistable(const QString& part);
    // How a log shows the input: "/v/a.MP4", or "/v/a.MP4" + "/v/b.MP4" for a joined one.
    static QString shown(const QStringList& parts);
};

} // namespace Reelprep
