#pragma once

#include "MediaInfo.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

namespace Reelprep {

// Asks ffprobe (started with an argument vector) what a media file holds, without waiting:
// start() returns at once, and `done` is called later, once, on the same thread's event loop
// (the runner's): when ffprobe answered, could not be started, or outlived the timeout (it is
// then killed). Several probes may run at once. cancelAll() and the destructor kill every
// ffprobe still running, and their `done` is never called.
class MediaProbe {
public:
    enum class Status { Answered, NotInstalled, TimedOut };

    struct Result {
        Status status = Status::Answered;
        MediaInfo info; // meaningful when Answered; info.readable false if ffprobe could not read
    };
    using Done = std::function<void(const Result&)>;

    MediaProbe(QString program, std::chrono::milliseconds timeout);

    void start(const QString& path, Done done);
    void cancelAll();

    // ffprobe's JSON (-show_entries format/stream, -of json) as MediaInfo.
    static MediaInfo parse(const QByteArray& json);

private:
    QString m_program;
    std::chrono::milliseconds m_timeout;
    QObject m_runs; // parent of the running probes
};

} // namespace Reelprep
