#pragma once

#include "MediaInfo.h"

#include <QString>

namespace Reelprep {

// What a job's output must hold besides its input's length.
struct OutputExpectations {
    bool audio = false;   // an audio stream
    QString videoCodec{}; // ffprobe's name of the video codec; empty: not looked at
    int audioTracks = 0;  // how many audio tracks, when several are kept; 0: not looked at
    // A transcode: the picture stands upright, no turn flagged, in the input's shown shape.
    bool upright = false;
    int shownWidth = 0; // the input as shown, upright; 0 where unknown
    int shownHeight = 0;
    // The seconds of video the input's index counts, and those from its start to the end of
    // its last picture shown (0 where not known): an output written at a constant rate fills
    // the pictures' span, one that keeps the input's timing holds the indexed frames, so the
    // output holds as many frames at its rate as either, within one; 0: not looked at.
    double videoSeconds = 0.0;
    double pictureSeconds = 0.0;
    // The frames must be counted over the whole stream of both files and agree, or the file
    // does not pass: for an output of an ffmpeg that exited with an error.
    bool wholeFramesRequired = false;
    // The frames ffmpeg said it wrote of the picture (encoded, or a copy's packets); -1: it did
    // not say (a copy's own index then counts them). Fewer than the conversion was to write
    // fail the file in any container, with an index or without: a copy is to write its input's
    // indexed frames (framesCopied, 0 where not known), a transcode as many as the shorter of
    // videoSeconds and pictureSeconds holds at its rate.
    qint64 framesWritten = -1;
    qint64 framesCopied = 0;
};

// Decides whether a file that ffmpeg wrote, exit code 0 or not, is a whole conversion of its
// input: the prober (named in the answer) opens it, it has a video stream in the expected codec,
// an audio stream when one is expected, as many audio tracks, an upright picture of the input's
// shape, as many frames as its seconds hold where both files count them, no fewer frames written
// than the conversion was to write where ffmpeg counted them, and it lasts as long as
// the input within 0.5 s or 2 %, whichever is more. Pure function. Returns why not, or an empty
// string when the output passes. An input duration that is not known skips the length test.
QString outputProblem(const MediaInfo& output, const QString& prober, const MediaInfo& input,
                      const OutputExpectations& expected);

} // namespace Reelprep
