#pragma once

#include "CameraSidecar.h"
#include "Job.h"
#include "MediaInfo.h"

#include <QString>
#include <QStringList>

namespace Reelprep {

// A job fitted to what its probed input holds: the video option for the source's bit depth,
// shape and fields, every audio track, 24-bit PCM for a 24-bit PCM source where the format
// keeps it, the frame rate written, the camera's timecode, tags and data tracks where the format
// keeps them, and a refusal when the encoder cannot take the frame. Pure; the
// runner calls it once the input has been probed, and a job whose input could not be probed runs as
// it was built.
struct SourceFit {
    Job job;           // the job to run
    QStringList notes; // lines for the log
    // One line naming what the output cannot carry of this clip (rotation, timecode, ...) and
    // which output would, then what readers make of a copy that some play differently or cannot
    // decode; empty when it keeps everything. For the log, the file's row and the command
    // line's job line.
    QString lostNote;
    QString refusal; // why the job must not start, or empty

    // `sidecar`: what the camera wrote beside the clip (SonySidecar::read of job.sidecar):
    // its timecode where the stream has none, its camera and lens as tags, notes for slow
    // motion and log footage, and for a sidecar that disagrees or could not be read.
    static SourceFit of(const Job& job, const MediaInfo& input, const CameraSidecar& sidecar = {});
};

// Whether the job's output carries audio: the input has some and the job keeps it (it is not
// run with "No Audio").
bool outputHasAudio(const Job& job, const MediaInfo& input);

// How many audio tracks the job's output keeps when the input has several and the job keeps
// audio: every track ffmpeg can decode; 0 when ffmpeg's own choice of one track stands.
int audioTracksKept(const Job& job, const MediaInfo& input);

} // namespace Reelprep
