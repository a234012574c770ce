#pragma once

#include "MediaInfo.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace Reelprep {

class ProbeHelperClient;

// Asks what a media file holds, without waiting: start() returns at once, and `done` is called
// later, once, on the same thread's event loop (the runner's): when the file was answered for,
// the prober could not be started, or it outlived the timeout (it is then killed). With a
// helper program (ProbeHelperClient) one long-lived process answers for the files in turn; without,
// or once the helper is found broken, each file gets an ffprobe of its own (started with an
// argument vector), several at once. cancelAll() and the destructor kill every prober still
// busy, and their `done` is never called.
class MediaProbe {
public:
    enum class Status { Answered, NotInstalled, TimedOut };

    struct Result {
        Status status = Status::Answered;
        MediaInfo info; // meaningful when Answered; info.readable false if the prober could not
        QString prober; // the one that answered or gave up, as messages name it
    };
    using Done = std::function<void(const Result&)>;

    // `helperProgram`: reelprep-probe, or empty for an ffprobe per file.
    MediaProbe(QString program, std::chrono::milliseconds timeout, const QString& helperProgram);
    ~MediaProbe();

    MediaProbe(const MediaProbe&) = delete;
    MediaProbe& operator=(const MediaProbe&) = delete;

    void start(const QString& path, Done done);
    // Starts the helper ahead of the first file, if there is one (ProbeHelperClient::startAhead).
    void startAhead();
    void cancelAll();
    // Why the helper was given up, and files are probed with ffprobe since; empty while it
    // serves, or when there is none.
    const QString& helperFailure() const { return m_helperFailure; }

    // ffprobe's JSON (-show_entries format/stream, -of json) as MediaInfo; the helper answers in
    // the same shape, or with {"error": why} for a file it cannot read.
    static MediaInfo parse(const QByteArray& json);

private:
    void startFfprobe(const QString& path, Done done);
    bool usesHelper() const { return m_helper && m_helperFailure.isEmpty(); }

    QString m_program;
    std::chrono::milliseconds m_timeout;
    QObject m_runs; // parent of the running probes
    std::unique_ptr<ProbeHelperClient> m_helper;
    QString m_helperFailure;
};

} // namespace Reelprep
