#pragma once

#include <QString>

namespace Reelprep {

// A 3D LUT in the .cube form (Adobe's, which cameras' makers and graders hand out), as ffmpeg's
// lut3d filter reads it: the look a run gives its proxies. Called by both front ends before a
// run, and by the job table.
class CubeLut {
public:
    // Why the file cannot serve as a LUT (missing, unreadable, not a .cube, no or a wrong
    // LUT_3D_SIZE line, a table that does not hold size^3 entries of three numbers), as a
    // sentence's end ("does not exist"); empty when it can. Reads the file (blocking).
    static QString problemWith(const QString& path);
    // ffmpeg's lut3d filter for the file, its name escaped for the filter's option and then for
    // the filter graph, so that no file name can add a filter or an option.
    static QString filterFor(const QString& path);
};

} // namespace Reelprep
