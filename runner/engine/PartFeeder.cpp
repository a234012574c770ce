#include "PartFeeder.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Reelprep {

namespace {

// How long an open waits before it looks again whether the join opened the pipe to read:
// the kernel tells no one when a reader comes.
constexpr int ReaderLookMilliseconds = 20;
// The most one splice() moves: the pipe's buffer takes what it can.
constexpr size_t SpliceBytes = size_t(1) << 20;
// The pipe's buffer asked for: the most an unprivileged process gets (fs.pipe-max-size).
constexpr int PipeBytes = 1 << 20;

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A write to a pipe whose reader went away raises SIGPIPE at the writing thread: blocked on
// this one, the write fails with EPIPE instead, and the process lives on.
void blockBrokenPipeSignal() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

} // namespace

PartFeeder::PartFeeder(QStringList pipes, std::chrono::milliseconds patience, QObject* parent)
    : QObject(parent), m_pipes(std::move(pipes)), m_patience(patience), m_parts(m_pipes.size()),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    m_thread = std::thread([this] { run(); });
}

PartFeeder::~PartFeeder() {
    stop();
    if (m_wake >= 0) {
        ::close(m_wake);
    }
}

QString PartFeeder::makePipe(const QString& path) {
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) {
        return QStringLiteral("cannot make the pipe \"%1\": %2").arg(path, errorText(errno));
    }
    return {};
}

void PartFeeder::feed(int index, const QString& part) {
    {
        const std::lock_guard lock(m_mutex);
        if (index >= 0 && index < m_parts.size()) {
            m_parts[index] = part;
        }
    }
    m_ready.notify_all();
}

void PartFeeder::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    const quint64 one = 1;
    if (m_wake >= 0 && ::write(m_wake, &one, sizeof one) < 0) {
        // The counter is full: it wakes every poll() already.
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    releaseReaders();
}

// A join waiting in open() for a part that never comes gets an empty one and ends, without
// waiting for its kill.
void PartFeeder::releaseReaders() const {
    for (const QString& pipe : m_pipes) {
        const int sink =
            ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (sink >= 0) {
            ::close(sink);
        }
    }
}

bool PartFeeder::stopping() {
    const std::lock_guard lock(m_mutex);
    return m_stopping;
}

void PartFeeder::run() {
    blockBrokenPipeSignal();
    for (int index = 0; index < m_pipes.size(); ++index) {
        QString part;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock,
                         [this, index] { return m_stopping || !m_parts.at(index).isEmpty(); });
            if (m_stopping) {
                return;
            }
            part = m_parts.at(index);
        }
        const QString failure = feedOne(part, m_pipes.at(index));
        QFile::remove(part);
        if (!failure.isEmpty()) {
            QMetaObject::invokeMethod(
                this,
                [this, index, failure] {
                    if (!stopping()) {
                        emit failed(index, failure);
                    }
                },
                Qt::QueuedConnection);
            return;
        }
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!stopping()) {
                emit allFed();
            }
        },
        Qt::QueuedConnection);
}

// Empty once the part is all in the pipe and the pipe closed, which ends the part for its
// reader; else why not (also when stopped).
QString PartFeeder::feedOne(const QString& part, const QString& pipe) {
    const int source = ::open(QFile::encodeName(part).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return QStringLiteral("cannot read \"%1\": %2").arg(part, errorText(errno));
    }
    const int sink = openWhenRead(pipe);
    const int error = errno;
    QString failure;
    if (sink >= 0) {
        failure = pour(source, sink, part);
        ::close(sink);
    } else if (error == ETIMEDOUT) {
        failure = stalledOn(part);
    } else {
        failure =
            error == ECANCELED
                ? QStringLiteral("stopped")
                : QStringLiteral("cannot open the pipe \"%1\": %2").arg(pipe, errorText(error));
    }
    ::close(source);
    return failure;
}

// Moves all of `source` into `sink` without copying it through this process.
QString PartFeeder::pour(int source, int sink, const QString& part) {
    // A pipe holds 64 KiB at first: a larger one wakes the two sides less often. Where the
    // kernel refuses, the pipe keeps its size.
    ::fcntl(sink, F_SETPIPE_SZ, PipeBytes);
    for (;;) {
        const ssize_t moved = ::splice(source, nullptr, sink, nullptr, SpliceBytes,
                                       SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (moved == 0) {
            return {};
        }
        if (moved > 0 || errno == EINTR) {
            continue;
        }
        const int error = errno;
        if (error != EAGAIN) {
            return QStringLiteral("the join stopped reading \"%1\": %2")
                .arg(part, errorText(error));
        }
        const Wait waited = waitFor(sink, POLLOUT);
        if (waited != Wait::Ready) {
            return waited == Wait::TimedOut ? stalledOn(part) : QStringLiteral("stopped");
        }
    }
}

QString PartFeeder::stalledOn(const QString& part) const {
    return QStringLiteral("the join took nothing of \"%1\" for %2 s")
        .arg(part)
        .arg(double(m_patience.count()) / 1000.0);
}

// The pipe opened to write once its reader has it open, or -1 when stopped first (errno
// ETIMEDOUT: the reader did not come within the patience). An open that waited for the reader
// could wait for ever on a join that died.
int PartFeeder::openWhenRead(const QString& pipe) {
    const QByteArray name = QFile::encodeName(pipe);
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        const int sink = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (sink >= 0 || errno != ENXIO) {
            return sink;
        }
        if (m_patience.count() > 0 && std::chrono::steady_clock::now() - since > m_patience) {
            errno = ETIMEDOUT;
            return -1;
        }
        struct pollfd wake {
            m_wake, POLLIN, 0
        };
        if (::poll(&wake, 1, ReaderLookMilliseconds) != 0 || stopping()) {
            errno = ECANCELED;
            return -1;
        }
    }
}

// Waits until `descriptor` is ready for `events`, stop() comes or the patience runs out.
PartFeeder::Wait PartFeeder::waitFor(int descriptor, short events) {
    struct pollfd watched[2] = {{descriptor, events, 0}, {m_wake, POLLIN, 0}};
    const int timeout = m_patience.count() > 0 ? int(m_patience.count()) : -1;
    int ready = 0;
    while ((ready = ::poll(watched, 2, timeout)) < 0) {
        if (errno != EINTR) {
            return Wait::Stopped;
        }
    }
    if (ready == 0) {
        return Wait::TimedOut;
    }
    return (watched[1].revents & POLLIN) == 0 ? Wait::Ready : Wait::Stopped;
}

} // namespace Reelprep
