#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What a running process holds, as Linux reports it in /proc/PID: the soak benchmark reads it to
// see whether a long run leaves descriptors, threads or memory behind. Any thread; reading
// another process's figures needs the same user.
namespace ProcessVitals {

struct Sample {
    int descriptors = 0; // entries of /proc/PID/fd
    int threads = 0;
    qint64 residentKiB = 0; // VmRSS
};

// The figures of process `pid` now; zeros where it has gone (a zombie has no memory and no
// descriptors left).
Sample of(qint64 pid);

// A "Name:   1234 kB" line of /proc/PID/status as a number, for `processFolder` such as
// "/proc/self"; 0 when it cannot be read.
qint64 statusNumber(const QString& processFolder, const QByteArray& name);

} // namespace ProcessVitals
