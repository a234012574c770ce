#include "BareReader.h"

#include <QElapsedTimer>
#include <array>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace BareReader {

Run drain(const QByteArray& program, const QList<QByteArray>& arguments) {
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        qFatal("pipe2 failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<const char*> argv = {program.constData()};
    for (const QByteArray& argument : arguments) {
        argv.push_back(argument.constData());
    }
    argv.push_back(nullptr);

    Run result;
    QElapsedTimer clock;
    clock.start();
    pid_t child = 0;
    // posix_spawn's argv is not const for historical reasons; it does not write to it.
    const int spawned = posix_spawn(&child, program.constData(), &actions, nullptr,
                                    const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        qFatal("could not start %s", program.constData());
    }
    std::array<char, 1 << 16> buffer{};
    for (ssize_t n = 0; (n = read(pipeEnds[0], buffer.data(), buffer.size())) > 0;) {
        result.bytes += n;
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    close(pipeEnds[0]);
    return result;
}

} // namespace BareReader
