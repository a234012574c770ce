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
// killed and a fresh one takes the next file), or as unreadable when it makes a working helper
// end. A helper that cannot be started, ends before its first answer or ends on two different
// files in a row is broken, not the files: it is given up, and `broken` gets why and every file
// not yet answered, in order; `done` is then never called for them, and no file may be started
// after. cancelAll() and the destructor drop every file not yet answered without calling
// `done`, and kill a helper that is busy. Runner's thread only; blocks only while a killed
// helper is reaped.
class ProbeHelperClient : public QObject {
public:
    // The name that messages give it.
    static const QString Name;

    struct Request {
        QString path;
        MediaProbe::Done done;
    };
    using Broken = std::function<void(const QString& why, std::deque<Request> unanswered)>;

    ProbeHelperClient(QString program, std::chrono::milliseconds timeout, Broken broken);
    ~ProbeHelperClient() override;

    ProbeHelperClient(const ProbeHelperClient&) = delete;
    ProbeHelperClient& operator=(const ProbeHelperClient&) = delete;

    void start(const QString& path, MediaProbe::Done done);
    // Starts the helper before its first file, which then need not wait for it to load. One
    // that cannot start, or ends while idle, is started again for the next file.
    void startAhead() { startHelperIfNeeded(); }
    void cancelAll();

private:
    void sendNext();
    void startHelperIfNeeded();
    void onReadyRead();
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    // Why the helper that just ended on the file at the front is broken; empty when the file is
    // to blame.
    QString brokenBecause(const QString& howItEnded) const;
    // Answers the file at the front of the queue (the helper is free again) and sends the next.
    void answerFront(MediaProbe::Status status, const MediaInfo& info = {});
    void giveUp(const QString& why);
    void stopHelper();

    QString m_program;
    std::chrono::milliseconds m_timeout;
    Broken m_broken;
    std::deque<Request> m_queue; // the front one is with the helper while m_busy
    bool m_busy = false;
    bool m_answeredOnce = false;
    QString m_lastEndedOn; // the file a helper ended on, until the next answer
    QProcess m_process{this};
    QTimer m_deadline{this};
    QByteArray m_received;
};

} // namespace Reelprep
