// Temporary outputs and the processes behind them: a partial file that a dead run left behind
// is removed by the next run that writes that output, one that a running conversion holds is
// never touched, and ffmpeg dies with the Reelprep process that started it. Real ffmpeg, real
// processes (tests/engine_run runs the engine in a process of its own), real SIGKILL.
#include "JobTable.h"
#include "RunRecorder.h"
#include "TestMedia.h"
#include "engine/JobRunner.h"
#include "staging/LockReach.h"
#include "staging/LockedFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

using namespace Reelprep;

class PartialFilesTest : public QObject {
    Q_OBJECT

private slots:
    void removesOnlyPartialsNobodyHolds();
    void killedRunLeavesNoFfmpegAndNextRunCleansUp();
    void skipsOutputThatAnotherRunIsWriting();
    void trustsLocksOnlyWhereTheyReachEveryWriter_data();
    void trustsLocksOnlyWhereTheyReachEveryWriter();
};

namespace {

QList<Job> hqJobs(const QStringList& inputs) {
    JobOptions hqOnly;
    hqOnly.generateCopy = false;
    hqOnly.generateHQ = true;
    return CreateArgsList(inputs, hqOnly);
}

QByteArray procText(const QString& process, const char* entry) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(process, QLatin1String(entry)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Processes whose command line mentions `text` (zombies have none).
QStringList processesNaming(const QString& text) {
    QStringList found;
    for (const QString& process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (procText(process, "cmdline").contains(QFile::encodeName(text))) {
            found << process;
        }
    }
    return found;
}

// Waiting to open a FIFO for reading, so past writing its banner: an ffmpeg killed while it
// still writes would die of SIGPIPE anyway and prove nothing.
bool waitsOnFifo(const QString& process) {
    return procText(process, "wchan") == "wait_for_partner" ||
           procText(process, "syscall").startsWith("257 "); // openat
}

QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

// The engine in a process of its own, converting `input` (a FIFO nobody writes: ffmpeg waits
// on it for ever) until the test kills it. Returns once ffmpeg waits on the FIFO.
bool startEngineOnFifo(QProcess& engine, const QString& input) {
    if (::mkfifo(QFile::encodeName(input).constData(), 0600) != 0) {
        return false;
    }
    engine.setProcessChannelMode(QProcess::ForwardedChannels);
    engine.start(QStringLiteral(ENGINE_RUN_PATH), {input});
    const QString partial = QFileInfo(input).path() + "/clip_hq.reelprep-partial.avi";
    return engine.waitForStarted() && QTest::qWaitFor(
                                          [&] {
                                              const QStringList ffmpeg = processesNaming(partial);
                                              return ffmpeg.size() == 1 &&
                                                     waitsOnFifo(ffmpeg.first());
                                          },
                                          60000);
}

// Kills the engine; then, should the fault be back, any ffmpeg it left behind in `folder`.
void killEngine(QProcess& engine, const QString& folder) {
    if (engine.state() != QProcess::NotRunning) {
        ::kill(pid_t(engine.processId()), SIGKILL);
        engine.waitForFinished();
    }
    if (QTest::qWaitFor([&] { return processesNaming(folder).isEmpty(); }, 10000)) {
        return;
    }
    for (const QString& orphan : processesNaming(folder)) {
        ::kill(orphan.toInt(), SIGKILL);
    }
}

} // namespace

void PartialFilesTest::removesOnlyPartialsNobodyHolds() {
    QTemporaryDir folder;
    QVERIFY(TestMedia::copyClip(folder.filePath("a.mp4")));
    const QStringList stale = {"a_hq.reelprep-partial.avi", "a_hq.reelprep-partial-3.avi"};
    const QStringList kept = {"a_hq.reelprep-partial-2.avi", // held below
                              "b_hq.reelprep-partial.avi", "a_hq.reelprep-partial.mpg",
                              "a_hq.reelprep-partial-x.avi", "a.mp4"};
    for (const QString& name : stale + kept.mid(0, 4)) {
        QVERIFY(TestMedia::writeFile(folder.filePath(name), "left over"));
    }
    const LockedFile held = LockedFile::lockExisting(folder.filePath(kept.first()));
    QCOMPARE(held.state(), LockedFile::State::Locked);

    const RunRecord record = runToEnd(hqJobs({folder.filePath("a.mp4")}));

    QCOMPARE(record.results.first().outcome, JobOutcome::Succeeded);
    for (const QString& name : stale) {
        QVERIFY(record.log.contains(QString("Note: removed \"%1\", left behind by a conversion "
                                            "that did not finish.")
                                        .arg(folder.filePath(name))));
    }
    QStringList expected = kept + QStringList{"a_hq.avi"};
    expected.sort();
    QCOMPARE(namesIn(folder.path()), expected);
    QCOMPARE(TestMedia::contents(folder.filePath(kept.first())), QByteArray("left over"));
}

void PartialFilesTest::killedRunLeavesNoFfmpegAndNextRunCleansUp() {
    QTemporaryDir folder;
    const QString input = folder.filePath("clip.mp4");
    QProcess engine;
    const auto cleanUp = qScopeGuard([&] { killEngine(engine, folder.path()); });
    QVERIFY(startEngineOnFifo(engine, input));
    const QString partial = folder.filePath("clip_hq.reelprep-partial.avi");
    QVERIFY(QFileInfo::exists(partial));

    QElapsedTimer sinceKill;
    sinceKill.start();
    ::kill(pid_t(engine.processId()), SIGKILL);
    engine.waitForFinished();
    QTRY_COMPARE_WITH_TIMEOUT(processesNaming(folder.path()), QStringList(), 10000);
    qInfo("ffmpeg gone %lld ms after the kill", qint64(sinceKill.elapsed()));
    QVERIFY(QFileInfo::exists(partial)); // nobody could remove it: the next run does
    QVERIFY(QFile::remove(input));
    QVERIFY(TestMedia::copyClip(input));

    const RunRecord record = runToEnd(hqJobs({input}));

    QCOMPARE(record.results.first().outcome, JobOutcome::Succeeded);
    QVERIFY(record.log.contains(QString("Note: removed \"%1\"").arg(partial)));
    QCOMPARE(namesIn(folder.path()), (QStringList{"clip.mp4", "clip_hq.avi"}));
}

// "clip.Mp4" gives the same output as the FIFO "clip.mp4" that another process is converting:
// its partial file is left alone, and the output is not converted a second time.
void PartialFilesTest::skipsOutputThatAnotherRunIsWriting() {
    QTemporaryDir folder;
    QProcess engine;
    const auto stopEngine = qScopeGuard([&] { killEngine(engine, folder.path()); });
    QVERIFY(startEngineOnFifo(engine, folder.filePath("clip.mp4")));
    const QString held = folder.filePath("clip_hq.reelprep-partial.avi");
    QVERIFY(TestMedia::copyClip(folder.filePath("clip.Mp4")));

    const RunRecord record = runToEnd(hqJobs({folder.filePath("clip.Mp4")}));

    QCOMPARE(record.results.first().outcome, JobOutcome::Skipped);
    QCOMPARE(record.results.first().reason,
             QString("another run is writing \"%1\" (into \"%2\"), skipped; this job did not "
                     "convert it")
                 .arg(folder.filePath("clip_hq.avi"), held));
    QVERIFY(!record.log.contains("Note: removed"));
    QCOMPARE(namesIn(folder.path()),
             (QStringList{"clip.Mp4", "clip.mp4", "clip_hq.reelprep-partial.avi"}));
    QCOMPARE(processesNaming(held).size(), 1); // the other ffmpeg is still at it
}

void PartialFilesTest::trustsLocksOnlyWhereTheyReachEveryWriter_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("ext4") << "ext4"
                          << "rw,relatime" << true;
    QTest::newRow("tmpfs") << "tmpfs"
                           << "rw,size=2048k" << true;
    QTest::newRow("NFSv4") << "nfs4"
                           << "rw,vers=4.2,local_lock=none,addr=10.0.0.1" << true;
    QTest::newRow("NFSv3 with NLM") << "nfs"
                                    << "rw,vers=3,local_lock=none" << true;
    QTest::newRow("NFS nolock") << "nfs"
                                << "rw,vers=3,nolock,local_lock=all" << false;
    QTest::newRow("NFS local POSIX locks") << "nfs4"
                                           << "rw,local_lock=posix" << false;
    QTest::newRow("CIFS") << "cifs"
                          << "rw,vers=3.1.1" << true;
    QTest::newRow("CIFS nobrl") << "cifs"
                                << "rw,nobrl" << false;
    QTest::newRow("sshfs") << "fuse.sshfs"
                           << "rw,user_id=0" << false;
    QTest::newRow("9p") << "9p"
                        << "rw,trans=virtio" << false;
}

void PartialFilesTest::trustsLocksOnlyWhereTheyReachEveryWriter() {
    QFETCH(QString, type);
    QFETCH(QString, options);
    QFETCH(bool, trusted);
    QCOMPARE(LockReach::reachesEveryWriter(type, options), trusted);
}

QTEST_GUILESS_MAIN(PartialFilesTest)
#include "PartialFilesTest.moc"
