// One segment's process at the rendezvous, with a text file for its part: puts "segment INDEX"
// in place as its part, takes its turn and, when it is the one to join, writes the parts in
// order into OUTPUT and adds a line to OUTPUT.joins. For tests that run many at once.
// Usage: segment_meet OUTPUT COUNT INDEX [fail|hold]: "fail" ends as a failed segment (exit 1,
// no part), "hold" stays in the join until killed. Prints its turn.
#include "staging/OutputStaging.h"
#include "staging/SegmentRendezvous.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>
#include <cstdio>
#include <unistd.h>

using namespace Reelprep;

namespace {

void say(const char* word) {
    std::puts(word);
    std::fflush(stdout);
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(text) == text.size();
}

// The part as a segment's run leaves it: written beside the output under a name of its own,
// checked, then put in place unless another run of this segment was first.
int placePart(SegmentRendezvous& meeting, const QString& output, int index, bool fails) {
    QTemporaryFile written(output + QStringLiteral(".reelprep-partial.XXXXXX"));
    if (!written.open() || written.write("segment " + QByteArray::number(index) + '\n') < 0 ||
        !written.flush()) {
        return 3;
    }
    if (fails) {
        meeting.leave();
        say("failed");
        return 1;
    }
    written.setAutoRemove(false);
    if (!meeting.placePart(index, written.fileName()).isEmpty()) {
        written.remove();
        // A folder taken away as the join ended: nothing left to do.
        return meeting.joinIsOver() ? 0 : 3;
    }
    return 0;
}

int join(SegmentRendezvous& meeting, const QString& output, int count, bool holds) {
    say("joining");
    if (holds) {
        QThread::sleep(600);
    }
    OutputStaging joined(output);
    if (!joined.reserve().isEmpty()) {
        return 3;
    }
    for (int index = 0; index < count; ++index) {
        QFile part(meeting.partPath(index));
        if (!part.open(QIODevice::ReadOnly) || !writeFile(joined.temporaryPath(), part.readAll())) {
            return 3;
        }
    }
    // As a job's output that another run put in place first: left alone, this copy removed.
    if (!joined.commit().isEmpty()) {
        joined.discard();
        meeting.finish();
        say("elsewhere");
        return QFile::exists(output) ? 0 : 3;
    }
    writeFile(output + QStringLiteral(".joins"), QByteArray::number(::getpid()) + '\n');
    meeting.finish();
    say("joined");
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        return 2;
    }
    const QString& output = arguments.at(1);
    const int count = arguments.at(2).toInt();
    const int index = arguments.at(3).toInt();
    const QString mode = arguments.value(4);
    // As a job whose output is there is skipped.
    if (QFile::exists(output)) {
        say("done already");
        return 0;
    }
    SegmentRendezvous meeting(output, count);
    if (const QString error = meeting.open("test plan\n"); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    if (meeting.joinIsOver()) {
        say("done already");
        return 0;
    }
    if (!meeting.hasPart(index)) {
        if (const int placed = placePart(meeting, output, index, mode == QStringLiteral("fail"));
            placed != 0) {
            return placed;
        }
    }
    switch (meeting.takeTurn()) {
    case SegmentRendezvous::Turn::Joining:
        return join(meeting, output, count, mode == QStringLiteral("hold"));
    case SegmentRendezvous::Turn::Waiting:
        meeting.leave();
        say("waiting");
        return 0;
    case SegmentRendezvous::Turn::JoinedElsewhere:
        meeting.leave(meeting.partPath(index));
        say("elsewhere");
        return 0;
    case SegmentRendezvous::Turn::Unsure:
        say("unsure");
        return 4;
    }
    return 3;
}
