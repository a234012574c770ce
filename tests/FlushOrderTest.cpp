// A job is "done" only once its output is on the disk: the real reelprep-cli traced by strace,
// every output's data flushed before it takes its final name, and its folder flushed after the
// rename, before the line that says it is done. Real ffmpeg, real system calls.
#include "TestMedia.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class FlushOrderTest : public QObject {
    Q_OBJECT

private slots:
    void flushesEachOutputBeforeSayingDone_data();
    void flushesEachOutputBeforeSayingDone();
};

namespace {

const QString Cli = QStringLiteral(REELPREP_CLI_PATH);

// One system call of the trace: the lines where it started and where it returned (the same
// line unless another thread's call came between).
struct Call {
    int started = 0;
    int returned = 0;
    QString name;
    QString text; // as strace wrote it when it started, with each descriptor's path (-y)
};

// strace -f writes "PID name(args <unfinished ...>" and later "PID <... name resumed>...".
QList<Call> readTrace(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    static const QRegularExpression callStart(QStringLiteral("^(\\d+) +(\\w+)\\("));
    static const QRegularExpression resumed(QStringLiteral("^(\\d+) +<\\.\\.\\. (\\w+) resumed>"));
    QList<Call> calls;
    QHash<QString, Call> unfinished;
    for (int number = 0; number < lines.size(); ++number) {
        const QString& line = lines.at(number);
        if (const auto end = resumed.match(line); end.hasMatch()) {
            Call call = unfinished.take(end.captured(1));
            call.returned = number;
            calls << call;
        } else if (const auto start = callStart.match(line); start.hasMatch()) {
            const Call call{number, number, start.captured(2), line};
            if (line.endsWith(QLatin1String("<unfinished ...>"))) {
                unfinished.insert(start.captured(1), call);
            } else {
                calls << call;
            }
        }
    }
    return calls;
}

bool isFlush(const Call& call) {
    return call.name == QLatin1String("fsync") || call.name == QLatin1String("fdatasync");
}

// The flush of `path`'s descriptor, as -y names it: "fsync(7</dir/file>)".
bool flushes(const Call& call, const QString& path) {
    const QRegularExpression descriptor(QStringLiteral("\\(\\d+<") +
                                        QRegularExpression::escape(path) + QStringLiteral(">"));
    return isFlush(call) && call.text.contains(descriptor);
}

// A file made without a name keeps the name "/dir/#inode (deleted)" on its descriptor after it
// is linked to a name: the flushes of the descriptor that `linkat` gave `path`, since then.
bool flushesLinked(const QList<Call>& calls, const Call& call, const QString& path) {
    static const QRegularExpression linked(
        QStringLiteral("^\\d+ +linkat\\(.*\"/proc/self/fd/(\\d+)\".*\"([^\"]+)\""));
    return isFlush(call) && std::any_of(calls.begin(), calls.end(), [&](const Call& link) {
               const auto match = linked.match(link.text);
               return match.hasMatch() && match.captured(2) == path &&
                      link.returned < call.started &&
                      call.text.contains(QLatin1Char('(') + match.captured(1) + QLatin1Char('<'));
           });
}

// Checks one output's calls in order; empty, or what is out of order.
QString orderProblem(const QList<Call>& calls, const QString& output) {
    static const QRegularExpression renameArguments(
        QStringLiteral("^\\d+ +rename\\w*\\(.*\"([^\"]+)\".*\"([^\"]+)\""));
    const auto rename = std::find_if(calls.begin(), calls.end(), [&](const Call& call) {
        const auto match = renameArguments.match(call.text);
        return match.hasMatch() && match.captured(2) == output;
    });
    if (rename == calls.end()) {
        return QStringLiteral("no rename to it");
    }
    const QString partial = renameArguments.match(rename->text).captured(1);
    const auto done = std::find_if(calls.begin(), calls.end(), [&](const Call& call) {
        return call.name == QLatin1String("write") &&
               call.text.contains(QLatin1String("write(2")) &&
               call.text.contains(QStringLiteral("done: %1\\n").arg(output));
    });
    if (done == calls.end()) {
        return QStringLiteral("no \"done\" line");
    }
    if (std::none_of(calls.begin(), calls.end(), [&](const Call& call) {
            return (flushes(call, partial) || flushesLinked(calls, call, partial)) &&
                   call.returned < rename->started;
        })) {
        return QStringLiteral("%1 not flushed before its rename").arg(partial);
    }
    const QString folder = QFileInfo(output).path();
    if (std::none_of(calls.begin(), calls.end(), [&](const Call& call) {
            return flushes(call, folder) && call.started > rename->returned &&
                   call.returned < done->started;
        })) {
        return QStringLiteral("its folder not flushed between the rename and \"done\"");
    }
    return {};
}

} // namespace

void FlushOrderTest::flushesEachOutputBeforeSayingDone_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("one at a time") << QStringList{"--copy", "--hq", "--lq"};
    QTest::newRow("two at once") << QStringList{"--copy", "--hq", "--lq", "--jobs", "2"};
    QTest::newRow("decode once") << QStringList{"--copy", "--hq", "--lq", "--decode-once"};
    QTest::newRow("replacing") << QStringList{"--hq", "--overwrite"};
}

void FlushOrderTest::flushesEachOutputBeforeSayingDone() {
    QFETCH(QStringList, options);
    if (QStandardPaths::findExecutable("strace").isEmpty()) {
        QSKIP("strace is not installed");
    }
    QTemporaryDir folder;
    const QString input = folder.filePath("clip.mp4");
    QVERIFY(TestMedia::copyClip(input));
    const bool replacing = options.contains("--overwrite");
    if (replacing) {
        QVERIFY(TestMedia::writeFile(folder.filePath("clip_hq.avi"), "an older output"));
    }
    const QString trace = folder.filePath("trace.txt");
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    // LeakSanitizer cannot work under ptrace: in a build with sanitizers, the traced run is
    // checked for memory errors only.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
    cli.setProcessEnvironment(environment);
    // -y names each descriptor's file; -s keeps whole paths in the strings.
    cli.start("strace",
              QStringList{"-f", "-y", "-s", "4096", "-o", trace, "-e",
                          "trace=fsync,fdatasync,syncfs,linkat,rename,renameat,renameat2,write",
                          Cli} +
                  options + QStringList{input});
    QVERIFY(cli.waitForFinished(120000));
    const QString said = QString::fromUtf8(cli.readAll());
    if (said.contains("PTRACE") && said.contains("Operation not permitted")) {
        QSKIP("this sandbox does not let strace trace a process");
    }
    QCOMPARE(cli.exitCode(), 0);

    const QList<Call> calls = readTrace(trace);
    QStringList outputs = QDir(folder.path()).entryList(QDir::Files);
    outputs.removeAll("clip.mp4");
    outputs.removeAll("trace.txt");
    QVERIFY2(outputs.size() == (replacing ? 1 : 3), qPrintable(said));
    for (const QString& name : outputs) {
        const QString problem = orderProblem(calls, folder.filePath(name));
        QVERIFY2(problem.isEmpty(), qPrintable(name + ": " + problem + "\n" + said));
    }
}

QTEST_GUILESS_MAIN(FlushOrderTest)
#include "FlushOrderTest.moc"
