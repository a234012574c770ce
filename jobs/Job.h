#pragma once

#include "JobKind.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Reelprep {

struct EditorTarget;
struct OutputFormat;

// One ffmpeg run: one input file turned into one output file. Plain data, built by
// CreateArgsList in a front end and read by the runner.
struct Job {
    JobKind kind = JobKind::Plain;
    // Its row of outputFormats(); nullptr when no format was picked (the window's list typed
    // over): ffmpeg then gets no video option and writes its own default.
    const OutputFormat* format = nullptr;
    QString input; // of a recording the camera split: the part this job reads first
    // The parts read after `input`, joined to it in this order, or empty.
    QStringList laterParts;
    // The length of `input` and of each later part as probed, for ffmpeg (JoinedInput); empty
    // before they are probed.
    QList<double> partSeconds;
    // The proxy the camera recorded of each of parts(), copied in their place by a "Camera's
    // proxy" job (OutputFormat::readsCameraProxy); empty: the parts are read.
    QStringList cameraProxies;
    // Said in the job's log before it runs (a camera's proxy that is not there); may be empty.
    QString setupNote;
    // Every part of the recording `input` belongs to, in order; empty for a recording in one
    // file. A job whose input is a later part stands by: it runs only where its part cannot be
    // joined to the parts before it (PartsAgreement); otherwise it is done without running,
    // its part being in the recording's output.
    QStringList recordingParts;
    // The input's position in the list CreateArgsList was given, so a front end can tell which
    // of its entries (rows, arguments) a job belongs to.
    int inputIndex = -1;
    QString output;
    // Under an output folder: the folder the input's outputs are placed in, before an HQ or LQ
    // sub-folder (OutputPlacement); empty when they go beside the input.
    QString placedIn;
    // What ffmpeg is started with: the input's words (JoinedInput::arguments), the options word
    // by word, the output last; each path one element, so no file name can add or change an
    // option.
    QStringList arguments;
    // The option texts the command was built from, so a runner can rebuild it (see
    // withOptions).
    QString videoOption;
    QString audioOption;
    // False when the job drops the input's audio (the "No Audio" choice).
    bool keepsAudio = true;
    // Its PCM sound is resampled to 48 kHz (JobOptions::pcmAt48kHz).
    bool pcmAt48kHz = false;
    // The editor its output is prepared for, whose note says when it cannot read it; nullptr
    // for none.
    const EditorTarget* target = nullptr;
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

    // `input` and the parts joined to it.
    QStringList parts() const { return QStringList{input} + laterParts; }
    // What ffmpeg reads: the camera's proxies where the job copies them, else parts().
    QStringList readParts() const { return cameraProxies.isEmpty() ? parts() : cameraProxies; }
    // A job of a later part of a recording, which runs only if that part is not joined.
    bool standsBy() const { return !recordingParts.isEmpty() && input != recordingParts.first(); }
    // How many of `arguments` name the input (JoinedInput::arguments).
    qsizetype inputArgumentCount() const;

    // The command as the user reads it in the log, from `arguments`, the paths in double
    // quotes: -i "/v/clip.mp4" -vcodec copy -an "/v/clip.avi"; the parts of a joined input
    // named one by one: -f concat -safe 0 -i "/v/GX010042.MP4" + "/v/GX020042.MP4" ...
    QString commandLine() const;
    // The part of commandLine() that names the input.
    QString inputLine() const;
};

} // namespace Reelprep
