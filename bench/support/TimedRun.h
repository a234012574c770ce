#pragma once

#include "CameraClip.h"
#include "Job.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QTemporaryDir;

// How the benchmarks that time whole programs from outside (reelprep-cli against a shell script
// of ffmpeg lines) make their inputs and time a side. Blocking; for benchmarks only.
namespace TimedRun {

// `count` copies of a clip of `shape` in `folder`, or in its sub-folder of that name ("clip1.mp4",
// ...): one made with ffmpeg, the others copied from it. Ends the program when ffmpeg cannot
// make it.
QStringList makeInputs(const QTemporaryDir& folder, int count, const CameraClip::Shape& shape = {},
                       const QString& subFolder = {});

// The jobs as the runner fits them to their probed inputs (bit depth, fields, tracks, rate), so
// that a hand-written script does the runner's work and no less; ends the program when ffprobe
// cannot read an input.
QList<Reelprep::Job> fittedToInputs(const QList<Reelprep::Job>& jobs);

// Writes a script; ends the program when it cannot.
void writeScript(const QString& path, const QString& text);

// Wall time of one side, and the CPU time of its process with every descendant it waited for.
struct Cost {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};
// Runs `program` to its end; ends the program when it fails.
Cost time(const QString& program, const QStringList& arguments);
// Removes the jobs' outputs, then times `program`; ends the program when it leaves one of them
// unwritten.
Cost measure(const QList<Reelprep::Job>& jobs, const QString& program,
             const QStringList& arguments);

// Runs every side once, in table order from side `round` on (modulo their count), so that over
// the rounds each side leads in turn and a drift of the machine's speed falls on all of them.
// Returns the costs in table order.
QList<Cost> inTurn(const QList<std::function<Cost()>>& sides, int round);

} // namespace TimedRun
