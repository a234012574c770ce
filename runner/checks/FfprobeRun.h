#pragma once

#include "MediaProbe.h"

#include <QObject>
#include <QProcess>
#include <QTimer>
#include <chrono>

namespace Reelprep {

// One ffprobe process for MediaProbe. Reports once through `done` (answered, could not be
// started, or killed at the deadline), then deletes itself; a cancelled run is killed and
// never reports. Runner's thread only; blocks only while a killed ffprobe is reaped.
class FfprobeRun : public QObject {
public:
    FfprobeRun(QObject* owner, std::chrono::milliseconds timeout, MediaProbe::Done done);

    void start(const QString& program, const QStringList& arguments);
    void cancel();

private:
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void report(MediaProbe::Status status, const MediaInfo& info = {});
    void end();

    MediaProbe::Done m_done;
    QProcess m_process{this};
    QTimer m_deadline{this};
};

} // namespace Reelprep
