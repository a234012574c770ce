#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Reelprep {

// Hands a conversion's checked parts, in order, to the join's ffmpeg while later segments are
// still being written: each part goes into its named pipe (FIFO), which the join's concat list
// names in its place, and is removed once the join has read it all. Works on a thread of its
// own, so that the runner's thread never waits on the join: a pipe that no one reads (the join
// has not got to it, or is dead) is waited on with poll() beside a stop signal, never in a
// blocking open() or write(). A join that takes nothing of a part that is ready for as long as
// its patience lasts has stalled: the feed fails. Lives on the runner's thread and reports
// there; its destructor stops and waits for the thread.
class PartFeeder : public QObject {
    Q_OBJECT

public:
    // `pipes`: one FIFO for each part, in the join's order; they must exist. `patience`: how
    // long the join may take nothing of a ready part; 0: for ever.
    explicit PartFeeder(QStringList pipes, std::chrono::milliseconds patience = {},
                        QObject* parent = nullptr);
    ~PartFeeder() override;

    PartFeeder(const PartFeeder&) = delete;
    PartFeeder& operator=(const PartFeeder&) = delete;

    // Part `index`'s file is written and its frames counted: it may be fed after those before.
    void feed(int index, const QString& part);
    // Gives up what is not fed yet and waits for the thread; no signal comes after it.
    void stop();

    // Makes a FIFO at `path` only its owner may use; returns why it cannot, or empty.
    static QString makePipe(const QString& path);

signals:
    // Every part went into its pipe and is removed.
    void allFed();
    // Part `index` could not be fed (the join no longer reads it): `reason` says why.
    void failed(int index, const QString& reason);

private:
    void run();
    bool stopping();
    void releaseReaders() const;
    QString feedOne(const QString& part, const QString& pipe);
    QString pour(int source, int sink, const QString& part);
    QString stalledOn(const QString& part) const;
    int openWhenRead(const QString& pipe);
    enum class Wait { Ready, Stopped, TimedOut };
    Wait waitFor(int descriptor, short events);

    const QStringList m_pipes;
    const std::chrono::milliseconds m_patience;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    QStringList m_parts; // by index; empty until fed
    bool m_stopping = false;
    int m_wake = -1; // an eventfd that ends every poll() at stop()
    std::thread m_thread;
};

} // namespace Reelprep
