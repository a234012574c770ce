// The pieces that keep a conversion's parts in memory and pipe them to the join: the private
// folder in memory (made only where memory holds the parts, gone with its object, removed by a
// later run once its holder is dead) and the feeder (each part into its FIFO in order, removed
// once read, and never stuck on a pipe that no one reads or that its reader left).
#include "engine/PartFeeder.h"
#include "staging/MemoryPartFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Reelprep;

class PipedPartsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void folderIsPrivateAndGoesWithItsObject();
    void refusedWhereMemoryWouldNotHoldTheParts_data();
    void refusedWhereMemoryWouldNotHoldTheParts();
    void onlyDeadFoldersAreRemoved();
    void partsAreFedInOrderAndRemoved();
    void readerThatTakesNothingFailsTheFeed_data();
    void readerThatTakesNothingFailsTheFeed();
    void stopDoesNotWaitForAReader();

private:
    QTemporaryDir m_memory{QStringLiteral("/dev/shm/reelprep-piped-test-XXXXXX")};
};

namespace {

constexpr qint64 Megabyte = qint64(1024) * 1024;
constexpr qint64 Plenty = 1024 * Megabyte;

QByteArray filled(char byte, qint64 size) {
    return {size, byte};
}

bool write(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

void PipedPartsTest::initTestCase() {
    QVERIFY(m_memory.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_memory.path()));
    QCOMPARE(MemoryPartFolder::root(), m_memory.path());
}

void PipedPartsTest::folderIsPrivateAndGoesWithItsObject() {
    QString made;
    {
        const std::optional<MemoryPartFolder> folder =
            MemoryPartFolder::create(Megabyte, Plenty, 0);
        QVERIFY(folder);
        made = folder->path();
        QCOMPARE(QFileInfo(made).path(), m_memory.path());
        QVERIFY(QFileInfo(made).fileName().startsWith(
            QStringLiteral("reelprep-parts-%1-").arg(QCoreApplication::applicationPid())));
        QCOMPARE(QFileInfo(made).permissions() &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                       QFile::WriteUser | QFile::ExeUser),
                 QFile::Permissions{});
        QVERIFY(write(folder->filePath("part.avi"), filled('p', 1000)));
    }
    QVERIFY(!QFileInfo::exists(made));
}

void PipedPartsTest::refusedWhereMemoryWouldNotHoldTheParts_data() {
    QTest::addColumn<qint64>("partBytes");
    QTest::addColumn<qint64>("memoryAvailable");
    QTest::addColumn<qint64>("otherwiseHeld");

    QTest::newRow("more than memory") << 2 * Plenty << Plenty << qint64(0);
    QTest::newRow("memory taken by the segments") << 600 * Megabyte << Plenty << 500 * Megabyte;
    QTest::newRow("no room to spare") << Plenty - Megabyte << Plenty << qint64(0);
    QTest::newRow("memory unknown") << Megabyte << qint64(-1) << qint64(0);
    QTest::newRow("size unknown") << qint64(0) << Plenty << qint64(0);
    // Memory says yes; the tmpfs has no petabyte.
    QTest::newRow("more than the file system's free space")
        << (qint64(1) << 50) << (qint64(1) << 60) << qint64(0);
}

void PipedPartsTest::refusedWhereMemoryWouldNotHoldTheParts() {
    QFETCH(qint64, partBytes);
    QFETCH(qint64, memoryAvailable);
    QFETCH(qint64, otherwiseHeld);
    QVERIFY(!MemoryPartFolder::create(partBytes, memoryAvailable, otherwiseHeld));
    QCOMPARE(QDir(m_memory.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{});
}

// A folder whose holder file nobody locks was left by a run that died; one without a holder
// file yet may be being made; one this process holds is alive.
void PipedPartsTest::onlyDeadFoldersAreRemoved() {
    const std::optional<MemoryPartFolder> living = MemoryPartFolder::create(Megabyte, Plenty, 0);
    QVERIFY(living);
    const QDir root(m_memory.path());
    const QString dead = root.filePath("reelprep-parts-1-dead00");
    const QString young = root.filePath("reelprep-parts-1-young0");
    QVERIFY(root.mkpath(dead) && root.mkpath(young));
    QVERIFY(write(dead + "/holder", {}) && write(dead + "/part.mov", filled('d', 100)));

    MemoryPartFolder::removeDeadFolders();
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(young));
    QVERIFY(QFileInfo::exists(living->path()));
    QVERIFY(QDir(young).removeRecursively());
}

void PipedPartsTest::partsAreFedInOrderAndRemoved() {
    QTemporaryDir folder(m_memory.path() + "/feed-XXXXXX");
    const QStringList pipes{folder.filePath("1.pipe"), folder.filePath("2.pipe")};
    const QStringList parts{folder.filePath("1.part"), folder.filePath("2.part")};
    for (const QString& pipe : pipes) {
        QCOMPARE(PartFeeder::makePipe(pipe), QString());
    }
    // Larger than a pipe's buffer, so that the feeder waits on its reader.
    const QByteArray first = filled('a', 3 * Megabyte);
    const QByteArray second = filled('b', Megabyte + 17);
    QVERIFY(write(parts.at(0), first) && write(parts.at(1), second));

    QProcess reader;
    reader.start("cat", pipes);
    QVERIFY(reader.waitForStarted());
    PartFeeder feeder(pipes);
    QSignalSpy fed(&feeder, &PartFeeder::allFed);
    feeder.feed(1, parts.at(1)); // the second part first: it waits for the first
    QTest::qWait(50);
    QVERIFY(QFileInfo::exists(parts.at(1)));
    feeder.feed(0, parts.at(0));
    QByteArray read;
    while (reader.state() != QProcess::NotRunning || reader.bytesAvailable() > 0) {
        reader.waitForReadyRead(100);
        read += reader.readAllStandardOutput();
    }
    QCOMPARE(read.size(), first.size() + second.size());
    QVERIFY(read == first + second);
    QVERIFY(fed.wait(5000));
    QVERIFY(!QFileInfo::exists(parts.at(0)) && !QFileInfo::exists(parts.at(1)));
}

void PipedPartsTest::readerThatTakesNothingFailsTheFeed_data() {
    QTest::addColumn<QString>("reader");
    QTest::addColumn<int>("patienceMilliseconds");
    QTest::addColumn<QString>("reason");

    // Not killed by SIGPIPE either.
    QTest::newRow("reads a little and leaves")
        << QStringLiteral("head -c 10 \"$0\"") << 0 << QStringLiteral("stopped reading");
    // A join that stalls with a part ready: the feeder's patience is its watchdog.
    QTest::newRow("never opens the pipe") << QString() << 300 << QStringLiteral("took nothing");
    QTest::newRow("opens it and reads nothing")
        << QStringLiteral("exec 3<\"$0\"; sleep 30") << 300 << QStringLiteral("took nothing");
}

void PipedPartsTest::readerThatTakesNothingFailsTheFeed() {
    QFETCH(QString, reader);
    QFETCH(int, patienceMilliseconds);
    QFETCH(QString, reason);
    QTemporaryDir folder(m_memory.path() + "/feed-XXXXXX");
    const QString pipe = folder.filePath("1.pipe");
    const QString part = folder.filePath("1.part");
    QCOMPARE(PartFeeder::makePipe(pipe), QString());
    QVERIFY(write(part, filled('c', 4 * Megabyte)));
    QProcess holder;
    if (!reader.isEmpty()) {
        holder.start("sh", {"-c", reader, pipe});
        QVERIFY(holder.waitForStarted());
    }

    PartFeeder feeder({pipe}, std::chrono::milliseconds(patienceMilliseconds));
    QSignalSpy failed(&feeder, &PartFeeder::failed);
    feeder.feed(0, part);
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().at(0).toInt(), 0);
    QVERIFY2(failed.first().at(1).toString().contains(reason),
             qPrintable(failed.first().at(1).toString()));
    QVERIFY(!QFileInfo::exists(part));
    holder.kill();
    holder.waitForFinished();
}

// No reader ever comes (the join died before it got there): stop() ends the feeder, and a
// reader that comes later finds an empty pipe, not a writer that waits.
void PipedPartsTest::stopDoesNotWaitForAReader() {
    QTemporaryDir folder(m_memory.path() + "/feed-XXXXXX");
    const QStringList pipes{folder.filePath("1.pipe"), folder.filePath("2.pipe")};
    for (const QString& pipe : pipes) {
        QCOMPARE(PartFeeder::makePipe(pipe), QString());
    }
    QVERIFY(write(folder.filePath("1.part"), filled('e', Megabyte)));
    PartFeeder feeder(pipes);
    QSignalSpy fed(&feeder, &PartFeeder::allFed);
    QSignalSpy failed(&feeder, &PartFeeder::failed);
    feeder.feed(0, folder.filePath("1.part"));
    QTest::qWait(100);
    feeder.stop();
    QTest::qWait(50);
    QCOMPARE(fed.count() + failed.count(), 0);
}

QTEST_GUILESS_MAIN(PipedPartsTest)
#include "PipedPartsTest.moc"
