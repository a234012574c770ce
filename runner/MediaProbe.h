#pragma once

#include "MediaInfo.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

namespace Reelprep {

// Asks ffprobe (started with an argument vector) what a media file holds. Blocks the calling
// thread (the runner's) until ffprobe answers, the timeout passes or `cancelled` says so; it
// polls `cancelled` every few tens of milliseconds, so Stop is never held up for long.
class MediaProbe {
public:
    enum class Status { Answered, NotInstalled, TimedOut, Cancelled };

    struct Result {
        Status status = Status::Answered;
        MediaInfo info; // meaningful when Answered; info.readable false if ffprobe could not read
    };

    MediaProbe(QString program, std::chrono::milliseconds timeout, std::function<bool()> cancelled);

    Result probe(const QString& path) const;

    // ffprobe's JSON (-show_entries format/stream, -of json) as MediaInfo.
    static MediaInfo parse(const QByteArray& json);

private:
    QString m_program;
    std::chrono::milliseconds m_timeout;
    std::function<bool()> m_cancelled;
};

} // namespace Reelprep
