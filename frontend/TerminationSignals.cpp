#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Reelprep {

namespace {

constexpr std::array HandledSignals = {SIGTERM, SIGINT, SIGHUP};

// A signal handler may only do async-signal-safe work: it writes the signal's number into a
// socket, and the event loop reads it from the other end.
int g_writeEnd = -1;
int g_readEnd = -1;
std::array<struct sigaction, HandledSignals.size()> g_previousActions{};

// errno is kept: the handler may run between a failing call in the interrupted thread and its
// check of errno (for example the lock code's fcntl), and a failing write() here would change it.
void forwardSignal(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        return; // the signals keep their default action
    }
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);

    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < HandledSignals.size(); ++i) {
        ::sigaction(HandledSignals.at(i), &action, &g_previousActions.at(i));
    }
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier) {
        return;
    }
    for (std::size_t i = 0; i < HandledSignals.size(); ++i) {
        ::sigaction(HandledSignals.at(i), &g_previousActions.at(i), nullptr);
    }
    delete m_notifier;
    ::close(g_readEnd);
    ::close(g_writeEnd);
    g_readEnd = g_writeEnd = -1;
}

void TerminationSignals::onReadable() {
    unsigned char byte = 0;
    if (::read(g_readEnd, &byte, 1) == 1) {
        emit received(int(byte));
    }
}

} // namespace Reelprep
