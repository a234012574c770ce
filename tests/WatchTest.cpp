// reelprep-cli --watch end to end: the real executable watching a temporary folder, files
// written into it the ways cameras, file managers and copy tools write them, the real ffmpeg
// converting (behind a recording wrapper where the test counts its runs), real signals.
#include "TestMedia.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <sys/stat.h>

// How a slow copy writes its file.
enum class Writer { ReopenedPerPiece, KeptOpen, RenamedIn };
Q_DECLARE_METATYPE(Writer)

class WatchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fileWrittenSlowlyIsConvertedOnceComplete_data();
    void fileWrittenSlowlyIsConvertedOnceComplete();
    void burstRunsNoMoreThanJobsAtOnce();
    void fileGoneBeforeQuietPeriodIsNotConverted();
    void existingFilesUnlessNewOnly_data();
    void existingFilesUnlessNewOnly();
    void signalExits130WithoutPartial_data();
    void signalExits130WithoutPartial();
    void folderGoneEndsWatch_data();
    void folderGoneEndsWatch();
    void listJobsPrintsEachFileOnceThroughOverflow();
    void recordingIsTakenWhenItsLastPartSettles();
    void usageErrors_data();
    void usageErrors();
};

namespace {

const QString Cli = QStringLiteral(REELPREP_CLI_PATH);
constexpr int QuietMs = 500;
constexpr int Seconds = 1000;

qint64 now() {
    return QDateTime::currentMSecsSinceEpoch();
}

// An "ffmpeg" first on PATH that appends "start MS PID" and "end MS PID" lines to a file around
// the real ffmpeg, which does the work.
class RecordingFfmpeg {
public:
    RecordingFfmpeg() {
        const QString real = QStandardPaths::findExecutable("ffmpeg");
        const QString script = m_folder.filePath("ffmpeg");
        TestMedia::writeFile(script, QStringLiteral("#!/bin/sh\n"
                                                    "echo \"start $(date +%s%3N) $$\" >> '%1'\n"
                                                    "'%2' \"$@\"\n"
                                                    "status=$?\n"
                                                    "echo \"end $(date +%s%3N) $$\" >> '%1'\n"
                                                    "exit $status\n")
                                         .arg(record(), real)
                                         .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", m_folder.path() + ':' + environment.value("PATH"));
        return environment;
    }
    QString record() const { return m_folder.filePath("runs.txt"); }

    // The times ffmpeg started at.
    QList<qint64> starts() const { return times("start"); }
    // The most ffmpeg that ran at one time.
    int mostAtOnce() const {
        QList<std::pair<qint64, int>> changes;
        for (const qint64 start : starts()) {
            changes << std::pair{start, 1};
        }
        for (const qint64 end : times("end")) {
            changes << std::pair{end, -1};
        }
        std::sort(changes.begin(), changes.end()); // an end before a start at the same time
        int running = 0;
        int most = 0;
        for (const auto& change : changes) {
            running += change.second;
            most = std::max(most, running);
        }
        return most;
    }

private:
    QList<qint64> times(const QString& what) const {
        QList<qint64> found;
        const QStringList lines = QString::fromUtf8(TestMedia::contents(record())).split('\n');
        for (const QString& line : lines) {
            const QStringList words = line.split(' ');
            if (words.size() == 3 && words[0] == what) {
                found << words[1].toLongLong();
            }
        }
        return found;
    }

    QTemporaryDir m_folder;
};

// reelprep-cli --watch on a folder, ended (by SIGKILL, should a test fail midway) with the test.
class Watch {
public:
    Watch(const QString& folder, const QStringList& options,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        m_process.setProcessEnvironment(environment);
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.start(Cli,
                        QStringList{"--watch", folder, "--quiet-period", QString::number(QuietMs)} +
                            options);
        QVERIFY(m_process.waitForStarted());
        // Until it says so, the watch may not be in place yet.
        QTRY_VERIFY_WITH_TIMEOUT((m_err += m_process.readAllStandardError()).contains("Watching"),
                                 10 * Seconds);
        m_started = true;
    }
    ~Watch() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool started() const { return m_started; }
    qint64 pid() const { return m_process.processId(); }
    // The exit status once it ends by itself, -1 when it does not within the time.
    int exitCode(int timeoutMs = 20 * Seconds) {
        if (!m_process.waitForFinished(timeoutMs) ||
            m_process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return m_process.exitCode();
    }
    QString err() {
        m_err += m_process.readAllStandardError();
        return QString::fromLocal8Bit(m_err);
    }
    // The lines printed on standard output so far.
    QStringList outLines() {
        m_out += m_process.readAllStandardOutput();
        return QString::fromLocal8Bit(m_out).split('\n', Qt::SkipEmptyParts);
    }

private:
    QProcess m_process;
    QByteArray m_err;
    QByteArray m_out;
    bool m_started = false;
};

// A small clip, made once: plain copies keep the many-files tests fast.
QByteArray clipBytes() {
    static QByteArray bytes;
    if (bytes.isEmpty()) {
        const QTemporaryDir folder;
        const QString path = folder.filePath("clip.mp4");
        TestMedia::ClipSpec tiny;
        tiny.withAudio = false;
        tiny.seconds = 0.4;
        tiny.width = 160;
        tiny.height = 90;
        if (TestMedia::copyClip(path, tiny)) {
            bytes = TestMedia::contents(path);
        }
    }
    return bytes;
}

// Writes `bytes` to `path` in pieces with pauses, as a slow copy does; returns when it is
// complete. RenamedIn writes to a hidden name beside it and renames it at the end.
bool writeSlowly(const QString& path, const QByteArray& bytes, Writer writer) {
    constexpr int Pieces = 4;
    constexpr int PauseMs = QuietMs / 3;
    const QString written = writer == Writer::RenamedIn ? QFileInfo(path).path() + "/." +
                                                              QFileInfo(path).fileName() + ".part"
                                                        : path;
    QFile file(written);
    const qsizetype piece = bytes.size() / Pieces + 1;
    for (int index = 0; index < Pieces; ++index) {
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            return false;
        }
        file.write(bytes.mid(index * piece, piece));
        file.flush();
        if (writer != Writer::KeptOpen) {
            file.close();
        }
        QThread::msleep(PauseMs);
    }
    file.close();
    return writer != Writer::RenamedIn || QFile::rename(written, path);
}

// The state letter of a process ('T' once SIGSTOP has stopped it).
char processState(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return '?';
    }
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')'); // the name may hold spaces
    return afterName >= 0 && afterName + 2 < line.size() ? line.at(afterName + 2) : '?';
}

// More events than one inotify instance queues, each file giving two (created, closed).
bool floodWithEvents(const QString& folder) {
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    if (!limit.open(QIODevice::ReadOnly)) {
        return false;
    }
    const int files = limit.readAll().trimmed().toInt() / 2 + 100;
    for (int index = 0; index < files; ++index) {
        if (!TestMedia::writeFile(QStringLiteral("%1/flood%2.txt").arg(folder).arg(index), {})) {
            return false;
        }
    }
    return true;
}

} // namespace

void WatchTest::initTestCase() {
    QVERIFY2(QFileInfo(Cli).isExecutable(), qPrintable(Cli));
    QVERIFY(!clipBytes().isEmpty());
}

void WatchTest::fileWrittenSlowlyIsConvertedOnceComplete_data() {
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("subFolder"); // made after the watch started; "" for none
    QTest::newRow("closed after each piece") << Writer::ReopenedPerPiece << "";
    QTest::newRow("kept open") << Writer::KeptOpen << "";
    QTest::newRow("renamed in at the end") << Writer::RenamedIn << "";
    QTest::newRow("into a new sub-folder") << Writer::ReopenedPerPiece << "DCIM/100MEDIA";
}

// --copy writes the same bytes for the same input, so the output is compared with a normal
// run's; --hq=ffv1 puts an .mkv and its partial file beside the input, which the watch must
// not take for clips.
void WatchTest::fileWrittenSlowlyIsConvertedOnceComplete() {
    QFETCH(Writer, writer);
    QFETCH(QString, subFolder);
    const QTemporaryDir watched;
    const RecordingFfmpeg ffmpeg;
    Watch watch(watched.path(), {"--recursive", "--copy", "--hq=ffv1"}, ffmpeg.environment());
    QVERIFY(watch.started());

    const QString folder = QDir(watched.path()).filePath(subFolder);
    QVERIFY(QDir().mkpath(folder));
    const QString clip = folder + "/clip.mp4";
    QVERIFY(writeSlowly(clip, clipBytes(), writer));
    const qint64 complete = now();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/clip.avi") &&
                                 QFile::exists(folder + "/clip_hq.mkv"),
                             30 * Seconds);
    QTest::qWait(2 * QuietMs); // time enough for a second, wrong job

    const QList<qint64> starts = ffmpeg.starts();
    QCOMPARE(starts.size(), 2); // the copy and the HQ file, once each
    QVERIFY2(*std::min_element(starts.begin(), starts.end()) >= complete,
             "ffmpeg started before the file was complete");
    const QTemporaryDir reference;
    QVERIFY(TestMedia::writeFile(reference.filePath("clip.mp4"), clipBytes()));
    QCOMPARE(TestMedia::runProgram(Cli, {"--copy", "--quiet", reference.path()}), 0);
    QCOMPARE(TestMedia::contents(folder + "/clip.avi"),
             TestMedia::contents(reference.filePath("clip.avi")));
    QCOMPARE(TestMedia::videoStream(folder + "/clip_hq.mkv").value("codec_name").toString(),
             "ffv1");
    QVERIFY(TestMedia::partialFiles(watched.path()).isEmpty());
}

void WatchTest::burstRunsNoMoreThanJobsAtOnce() {
    constexpr int Files = 50;
    const QTemporaryDir watched;
    const QTemporaryDir staging; // written whole first, then renamed in quickly, as a card
                                 // import's last step
    const RecordingFfmpeg ffmpeg;
    Watch watch(watched.path(), {"--jobs", "2"}, ffmpeg.environment());
    QVERIFY(watch.started());

    for (int index = 0; index < Files; ++index) {
        const QString name = QStringLiteral("C%1.MP4").arg(index, 4, 10, QLatin1Char('0'));
        QVERIFY(TestMedia::writeFile(staging.filePath(name), clipBytes()));
        QVERIFY(QFile::rename(staging.filePath(name), watched.filePath(name)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(QDir(watched.path()).entryList({"*.AVI"}, QDir::Files).size(), Files,
                              60 * Seconds);
    QTRY_COMPARE_WITH_TIMEOUT(ffmpeg.starts().size(), Files, 5 * Seconds);
    QTest::qWait(QuietMs);
    QCOMPARE(ffmpeg.starts().size(), Files);
    QVERIFY2(ffmpeg.mostAtOnce() <= 2, qPrintable(QString::number(ffmpeg.mostAtOnce())));
    QVERIFY2(!watch.err().contains("failed"), qPrintable(watch.err()));
}

// Removed, and moved out of the folder, within the quiet period; a third file shows the watch
// was looking.
void WatchTest::fileGoneBeforeQuietPeriodIsNotConverted() {
    const QTemporaryDir watched;
    const QTemporaryDir elsewhere;
    const RecordingFfmpeg ffmpeg;
    Watch watch(watched.path(), {}, ffmpeg.environment());
    QVERIFY(watch.started());

    QVERIFY(TestMedia::writeFile(watched.filePath("removed.mp4"), clipBytes()));
    QVERIFY(TestMedia::writeFile(watched.filePath("moved.mp4"), clipBytes()));
    QVERIFY(TestMedia::writeFile(watched.filePath("kept.mp4"), clipBytes()));
    QVERIFY(QFile::remove(watched.filePath("removed.mp4")));
    QVERIFY(QFile::rename(watched.filePath("moved.mp4"), elsewhere.filePath("moved.mp4")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(watched.filePath("kept.avi")), 30 * Seconds);
    QTest::qWait(2 * QuietMs);

    QCOMPARE(ffmpeg.starts().size(), 1);
    QCOMPARE(QDir(watched.path()).entryList(QDir::Files), QStringList({"kept.avi", "kept.mp4"}));
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList({"moved.mp4"}));
}

void WatchTest::existingFilesUnlessNewOnly_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("converted");
    QTest::addColumn<bool>("listed"); // the FIFO among the existing files is said
    QTest::newRow("existing ones too")
        << QStringList{"--recursive"} << QStringList{"new.avi", "old.avi", "sub/deep.avi"} << true;
    QTest::newRow("new only") << QStringList{"--recursive", "--new-only"} << QStringList{"new.avi"}
                              << false;
}

void WatchTest::existingFilesUnlessNewOnly() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, converted);
    const QTemporaryDir watched;
    QVERIFY(QDir(watched.path()).mkpath("sub"));
    QVERIFY(TestMedia::writeFile(watched.filePath("old.mp4"), clipBytes()));
    QVERIFY(TestMedia::writeFile(watched.filePath("sub/deep.mp4"), clipBytes()));
    QCOMPARE(::mkfifo(QFile::encodeName(watched.filePath("sub/pipe.mp4")).constData(), 0600), 0);
    Watch watch(watched.path(), options);
    QVERIFY(watch.started());

    QVERIFY(TestMedia::writeFile(watched.filePath("new.mp4"), clipBytes()));
    const auto outputs = [&] {
        QStringList found;
        for (const QString& folder : {QString(), QStringLiteral("sub/")}) {
            for (const QString& name :
                 QDir(watched.filePath(folder)).entryList({"*.avi"}, QDir::Files)) {
                found << folder + name;
            }
        }
        found.sort();
        return found;
    };
    QTRY_COMPARE_WITH_TIMEOUT(outputs(), converted, 30 * Seconds);
    QTest::qWait(2 * QuietMs);
    QCOMPARE(outputs(), converted);
    QFETCH(bool, listed);
    QCOMPARE(watch.err().contains("Skipped \"" + watched.filePath("sub/pipe.mp4") +
                                  "\": it is a FIFO (a named pipe), not a file.\n"),
             listed);
}

void WatchTest::signalExits130WithoutPartial_data() {
    QTest::addColumn<bool>("converting");
    QTest::newRow("while converting") << true;
    QTest::newRow("while waiting") << false;
}

void WatchTest::signalExits130WithoutPartial() {
    QFETCH(bool, converting);
    const QTemporaryDir watched;
    Watch watch(watched.path(), {"--hq=ffv1"});
    QVERIFY(watch.started());
    if (converting) {
        // Long enough that the signal finds ffmpeg writing. Written as a camera writes it:
        // QFile::copy links in an unnamed temporary file, which no close or move reports.
        TestMedia::ClipSpec longer;
        longer.withAudio = false;
        longer.seconds = 20;
        const QTemporaryDir made;
        QVERIFY(TestMedia::copyClip(made.filePath("long.mp4"), longer));
        QVERIFY(TestMedia::writeFile(watched.filePath("long.mp4"),
                                     TestMedia::contents(made.filePath("long.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(!TestMedia::partialFiles(watched.path()).isEmpty(), 30 * Seconds);
    }

    ::kill(pid_t(watch.pid()), SIGTERM);
    QCOMPARE(watch.exitCode(), 130);
    QCOMPARE(TestMedia::partialFiles(watched.path()), QStringList());
    QVERIFY(!QFile::exists(watched.filePath("long_hq.mkv")));
}

void WatchTest::folderGoneEndsWatch_data() {
    QTest::addColumn<bool>("moved");
    QTest::newRow("removed") << false;
    QTest::newRow("moved away") << true;
}

void WatchTest::folderGoneEndsWatch() {
    QFETCH(bool, moved);
    QTemporaryDir parent;
    const QString watched = parent.filePath("incoming");
    QVERIFY(QDir().mkpath(watched));
    Watch watch(watched, {});
    QVERIFY(watch.started());

    if (moved) {
        QVERIFY(QDir().rename(watched, parent.filePath("elsewhere")));
    } else {
        QVERIFY(QDir(watched).removeRecursively());
    }
    QCOMPARE(watch.exitCode(), 1);
    QVERIFY2(watch.err().contains("is gone"), qPrintable(watch.err()));
}

// --list-jobs prints a file's lines once it settles, at once, and never again in that watch; it
// runs nothing and makes no folder. The overflow is real: the watch, stopped, misses more events
// than inotify queues, and finds only by looking through the folder again a new file and one it
// listed before that has been written again since.
void WatchTest::listJobsPrintsEachFileOnceThroughOverflow() {
    const QTemporaryDir watched;
    const RecordingFfmpeg ffmpeg;
    Watch watch(watched.path(), {"--list-jobs", "--hq", "--hq-subdir"}, ffmpeg.environment());
    QVERIFY(watch.started());
    QTest::qWait(2 * QuietMs);
    QCOMPARE(watch.outLines(), QStringList()); // an empty folder: nothing to say
    const QString listed = watched.filePath("listed.mp4");
    QVERIFY(TestMedia::writeFile(listed, clipBytes()));
    QTRY_COMPARE_WITH_TIMEOUT(watch.outLines().size(), 1, 10 * Seconds);

    ::kill(pid_t(watch.pid()), SIGSTOP);
    QTRY_COMPARE(processState(watch.pid()), 'T');
    QVERIFY(floodWithEvents(watched.path()));
    const QString arrived = watched.filePath("arrived.mp4");
    QVERIFY(TestMedia::writeFile(arrived, clipBytes()));
    QVERIFY(TestMedia::writeFile(listed, clipBytes() + clipBytes()));
    ::kill(pid_t(watch.pid()), SIGCONT);
    QTRY_VERIFY_WITH_TIMEOUT(watch.err().contains("Too many changes"), 10 * Seconds);
    QTRY_COMPARE_WITH_TIMEOUT(watch.outLines().size(), 2, 10 * Seconds);
    QTest::qWait(2 * QuietMs); // time enough for a line too many

    const QStringList lines = watch.outLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains(" --hq=") && lines[0].endsWith(" -- " + listed),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith(" -- " + arrived), qPrintable(lines[1]));
    QCOMPARE(ffmpeg.starts().size(), 0);
    QVERIFY(!QFileInfo::exists(watched.filePath("AVI_HQ")));
    ::kill(pid_t(watch.pid()), SIGTERM);
    QCOMPARE(watch.exitCode(), 130);
}

// The second chapter is still being written when the first settles: the recording waits for it,
// and comes as one line naming both.
void WatchTest::recordingIsTakenWhenItsLastPartSettles() {
    const QTemporaryDir watched;
    Watch watch(watched.path(), {"--list-jobs"});
    QVERIFY(watch.started());
    const QString first = watched.filePath("GX010042.MP4");
    const QString second = watched.filePath("GX020042.MP4");
    QVERIFY(TestMedia::writeFile(first, clipBytes()));
    QVERIFY(writeSlowly(second, clipBytes(), Writer::ReopenedPerPiece));
    // The first chapter has settled by now, the second has not.
    QTest::qWait(QuietMs / 5);
    QCOMPARE(watch.outLines(), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(watch.outLines().size(), 1, 10 * Seconds);
    QTest::qWait(2 * QuietMs); // time enough for a line too many

    const QStringList lines = watch.outLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].endsWith(" -- " + first + ' ' + second), qPrintable(lines[0]));
    ::kill(pid_t(watch.pid()), SIGTERM);
    QCOMPARE(watch.exitCode(), 130);
}

void WatchTest::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a PATH beside --watch")
        << QStringList{"--watch", "/tmp", "/tmp"}
        << "reelprep-cli: --watch takes its folder alone, without PATHs\n";
    QTest::newRow("--new-only alone")
        << QStringList{"--new-only", "/tmp"} << "reelprep-cli: --new-only goes with --watch\n";
    QTest::newRow("--quiet-period alone") << QStringList{"--quiet-period", "5", "/tmp"}
                                          << "reelprep-cli: --quiet-period goes with --watch\n";
    QTest::newRow("--quiet-period not a number")
        << QStringList{"--watch", "/tmp", "--quiet-period", "soon"}
        << "reelprep-cli: --quiet-period takes milliseconds from 0 up, not \"soon\"\n";
    QTest::newRow("--quiet-period below zero")
        << QStringList{"--watch", "/tmp", "--quiet-period", "-1"}
        << "reelprep-cli: --quiet-period takes milliseconds from 0 up, not \"-1\"\n";
}

void WatchTest::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    QProcess process;
    process.start(Cli, arguments);
    QVERIFY(process.waitForFinished(10 * Seconds));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(QString::fromLocal8Bit(process.readAllStandardError()).contains(reason));
}

QTEST_GUILESS_MAIN(WatchTest)
#include "WatchTest.moc"
