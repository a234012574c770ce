#pragma once

#include "MediaProbe.h"

#include <QObject>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <deque>

namespace Reelprep {

// Feeds one long-lived reelprep-probe process the files MediaProbe is asked about, one at a
// time, so the media libraries are loaded once per run rather than once per file. Each file
// is answered once through its `done`: with the helper's answer, with TimedOut (the helper is
// killed and a fresh one takes the next file), as unreadable when the helper dies on it, or
// with NotInstalled when it cannot be started. cancelAll() and the destructor drop every
// file not yet answered without calling `done`, and kill a helper that is busy. Runner's
// thread only; blocks only while a killed helper is reaped.
class ProbeHelper : public QObject {
public:
    // The name that messages give it.
    static const QString Name;

    ProbeHelper(QString program, std::chrono::milliseconds timeout);
    ~ProbeHelper() override;

    ProbeHelper(const ProbeHelper&) = delete;
    ProbeHelper& operator=(const ProbeHelper&) = delete;

    void start(const QString& path, MediaProbe::Done done);
    // Starts the helper before its first file, which then need not wait for it to load. One
    // that cannot start, or ends while idle, is started again for the next file.
    void startAhead() { startHelperIfNeeded(); }
    void cancelAll();

    // The helper installed beside this program (LIBEXECDIR/reelprep), else the one in the
    // build tree; empty when neither is there, and files are then probed with ffprobe.
    static QString locate();

private:
    struct Request {
        QString path;
        MediaProbe::Done done;
    };

    void sendNext();
    void startHelperIfNeeded();
    void onReadyRead();
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    // Answers the file at the front of the queue (the helper is free again) and sends the next.
    void answerFront(MediaProbe::Status status, const MediaInfo& info = {});
    void stopHelper();

    QString m_program;
    std::chrono::milliseconds m_timeout;
    std::deque<Request> m_queue; // the front one is with the helper while m_busy
    bool m_busy = false;
    QProcess m_process{this};
    QTimer m_deadline{this};
    QByteArray m_received;
};

} // namespace Reelprep
