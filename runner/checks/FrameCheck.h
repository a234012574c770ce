#pragma once

#include "FrameDecode.h"
#include "Job.h"
#include "MediaInfo.h"

#include <QObject>
#include <functional>
#include <optional>

namespace Reelprep {

// The thorough check of one written file, once its usual check passed (verifyFrames): ffmpeg
// decodes all of it, and any error it reports fails the job in its words. Where the format is
// lossless and the output's pictures are the source's own (its pixel format, no filter, no
// turn, no constant rate made from a varying one), each decoded frame's hash is compared with
// the source's, hashed by a decode beside it or by the ffmpeg that wrote the output. Lives on
// the runner's thread; never blocks; answers once, from the event loop, through the callback
// given to start(). Deleting it kills its ffmpegs.
class FrameCheck : public QObject {
    Q_OBJECT

public:
    struct Subject {
        Job job;
        QString writtenPath; // the output as ffmpeg wrote it (its partial file)
        MediaInfo input;     // as probed; MediaInfo{} when not
        MediaInfo output;
        QString sourceHashes; // the source's hashes file (FrameHashes), already written, or empty
        bool keepHashes = false;
    };
    struct Outcome {
        QString problem;   // fails the job
        QStringList notes; // for the log
        QByteArray hashes; // the output's hashes (FrameHashes), when it was hashed
    };
    using Done = std::function<void(const Outcome&)>;

    // `settings` must outlive the check.
    explicit FrameCheck(const FfmpegSettings& settings, QObject* parent = nullptr);
    void start(const Subject& subject, Done done);

private:
    void onDecoded();
    Outcome outcome() const;
    QString comparison(QStringList& notes) const;

    FrameDecode m_outputDecode;
    FrameDecode m_sourceDecode;
    std::optional<FrameDecode::Result> m_output;
    std::optional<FrameDecode::Result> m_source;
    QString m_obstacle; // why the frames are not compared with the source's
    Done m_done;
};

} // namespace Reelprep
