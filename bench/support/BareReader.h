#pragma once

#include <QByteArray>
#include <QList>

// The fastest any reader of a child's standard error can be: starts the program with its
// standard error on a pipe (standard input from /dev/null) and reads the pipe to its end in
// large blocks, doing nothing else. Blocks the calling thread until the child has exited.
namespace BareReader {

struct Run {
    double seconds = 0; // from just before the start until the child has exited
    qint64 bytes = 0;
};

// `arguments` follow the program's own name; the program is given by path.
Run drain(const QByteArray& program, const QList<QByteArray>& arguments);

} // namespace BareReader
