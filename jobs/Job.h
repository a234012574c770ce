#pragma once

#include "JobKind.h"

#include <QString>
#include <QStringList>

namespace Reelprep {

struct OutputFormat;

// One ffmpeg run: one input file turned into one output file. Plain data, built by
// CreateArgsList in a front end and read by the runner.
struct Job {
    JobKind kind = JobKind::Plain;
    // Its row of outputFormats(); nullptr when no format was picked (the window's list typed
    // over): ffmpeg then gets no video option and writes its own default.
    const OutputFormat* format = nullptr;
    QString input;
    // The parts after `input` of a recording the camera split (InputFile::laterParts).
    QStringList laterParts;
    // The input's position in the list CreateArgsList was given, so a front end can tell which
    // of its entries (rows, arguments) a job belongs to.
    int inputIndex = -1;
    QString output;
    // Under an output folder: the folder the input's outputs are placed in, before an HQ or LQ
    // sub-folder (OutputPlacement); empty when they go beside the input.
    QString placedIn;
    // What ffmpeg is started with: "-i", the input, the options word by word, the output last;
    // each path one element, so no file name can add or change an option.
    QStringList arguments;
    // The option texts the command was built from, so a runner can rebuild it (see
    // withOptions).
    QString videoOption;
    QString audioOption;
    // False when the job drops the input's audio (the "No Audio" choice).
    bool keepsAudio = true;
    // What the camera wrote beside the input about it (InputFile::sidecar); empty for none.
    QString sidecar;
    // Options whose values come from the clip (its camera's tags), placed before the output:
    // each word one element of `arguments`, so a value with spaces stays one value.
    QStringList tagArguments;
    // The 3D LUT (.cube) the picture goes through before the format's own filters: the look
    // given to the proxies; empty for none.
    QString lookLut;
    // Set when the job cannot run at all (its output folder could not be created, or an earlier
    // job of the table writes the same file for another input).
    QString setupError;

    // The command as the user reads it in the log, from `arguments`, the paths in double
    // quotes: -i "/v/clip.mp4" -vcodec copy -an "/v/clip.avi".
    QString commandLine() const;
};

} // namespace Reelprep
