// A card copied off by the real reelprep-cli to two destinations: every copy's hash against
// `xxhsum -H1`, every manifest against the ASC MHL schemas (xmllint), an offload interrupted by
// a real signal and taken up again, a differing file in a roll never replaced, a card read that
// fails (the tests' FUSE folder) and a destination that fills or is read-only (an exFAT image of
// the test's own, a read-only bind mount). The last three are skipped, saying why, where FUSE or
// mounting is not available.
#include "ExfatImage.h"
#include "FailingReads.h"
#include "TestMedia.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Cli = QStringLiteral(REELPREP_CLI_PATH);
const QString Schemas = QStringLiteral(REELPREP_TEST_DATA "/mhl");

struct Run {
    int exitCode = -1;
    QString output;
};

// `channels`: the error stream too, or only the output (xxhsum's progress goes to the other).
Run run(const QString& program, const QStringList& arguments,
        QProcess::ProcessChannelMode channels = QProcess::MergedChannels) {
    QProcess process;
    process.setProcessChannelMode(channels);
    process.start(program, arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

Run offload(const QString& card, const QStringList& destinations) {
    QStringList arguments{QStringLiteral("--offload"), card};
    for (const QString& destination : destinations) {
        arguments << QStringLiteral("--to") << destination;
    }
    return run(Cli, arguments);
}

QByteArray randomBytes(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator{quint32(size)};
    for (qint64 i = 0; i + 4 <= size; i += 4) {
        const quint32 value = generator.generate();
        std::memcpy(bytes.data() + i, &value, 4);
    }
    return bytes;
}

void putFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// A camera's card: clips and their sidecars in its folders, the camera's hidden and system
// files, a name with spaces and letters beyond ASCII, an empty file and an empty folder.
QStringList writeCard(const QString& card) {
    const QList<std::pair<QString, qint64>> files = {
        {QStringLiteral("PRIVATE/M4ROOT/CLIP/C0001.MP4"), qint64(3) << 20},
        {QStringLiteral("PRIVATE/M4ROOT/CLIP/C0001M01.XML"), 1200},
        {QStringLiteral("PRIVATE/M4ROOT/THMBNL/C0001T01.JPG"), 9000},
        {QStringLiteral(".Spotlight-V100/store.db"), 500},
        {QStringLiteral(".hidden"), 7},
        {QStringLiteral("Día de rodaje/Toma ñandú 1.wav"), 70000},
        {QStringLiteral("empty.bin"), 0},
    };
    QStringList paths;
    for (const auto& [path, size] : files) {
        putFile(card + QLatin1Char('/') + path, randomBytes(size));
        paths << path;
    }
    QDir().mkpath(card + QStringLiteral("/DCIM/EMPTY"));
    return paths;
}

QString xxhsumOf(const QString& path) {
    const Run hashed =
        run(QStringLiteral("xxhsum"), {QStringLiteral("-H1"), path}, QProcess::SeparateChannels);
    return hashed.output.section(QLatin1Char(' '), 0, 0).trimmed();
}

QStringList generationsOf(const QString& rollFolder) {
    return QDir(rollFolder + QStringLiteral("/ascmhl"))
        .entryList({QStringLiteral("*.mhl")}, QDir::Files, QDir::Name);
}

// Path -> xxh64, over every generation of the roll, the later ones last.
QMap<QString, QString> manifestHashes(const QString& rollFolder) {
    QMap<QString, QString> hashes;
    for (const QString& generation : generationsOf(rollFolder)) {
        QFile file(rollFolder + QStringLiteral("/ascmhl/") + generation);
        file.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(&file);
        QString path;
        bool inFileHash = false; // a folder's directoryhash holds a path and hashes too
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QStringLiteral("hash")) {
                inFileHash = true;
            } else if (xml.isEndElement() && xml.name() == QStringLiteral("hash")) {
                inFileHash = false;
            } else if (inFileHash && xml.isStartElement() && xml.name() == QStringLiteral("path")) {
                path = xml.readElementText();
            } else if (inFileHash && xml.isStartElement() &&
                       xml.name() == QStringLiteral("xxh64")) {
                hashes[path] = xml.readElementText();
            }
        }
    }
    return hashes;
}

// "" when every generation and the chain validate against the schemas.
QString schemaProblems(const QString& rollFolder) {
    QString problems;
    const QString folder = rollFolder + QStringLiteral("/ascmhl/");
    for (const QString& generation : generationsOf(rollFolder)) {
        const Run valid = run(QStringLiteral("xmllint"),
                              {QStringLiteral("--noout"), QStringLiteral("--schema"),
                               Schemas + QStringLiteral("/ASCMHL.xsd"), folder + generation});
        problems += valid.exitCode == 0 ? QString() : valid.output;
    }
    const Run chain =
        run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        Schemas + QStringLiteral("/ASCMHLDirectory.xsd"),
                                        folder + QStringLiteral("ascmhl_chain.xml")});
    return problems + (chain.exitCode == 0 ? QString() : chain.output);
}

QStringList partialFilesIn(const QString& folder) {
    QStringList partials;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QStringLiteral(".partial"))) {
            partials << path;
        }
    }
    return partials;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class OffloadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void copiesEveryFileToBothDestinationsProvenAndSealed();
    void resumesAnInterruptedOffload_data();
    void resumesAnInterruptedOffload();
    void neverReplacesAFileThatDiffersFromTheCard();
    void failedCardReadFailsThatFileAlone();
    void destinationThatCannotBeWrittenFailsItsFiles_data();
    void destinationThatCannotBeWrittenFailsItsFiles();
    void preparesFromTheVerifiedCopyOutsideTheRoll();
    void namesTheRollAfterTheCardsVolumeLabel();

private:
    // Every card file in the roll, equal to the card, listed in its manifest with the hash
    // xxhsum gives, and the manifests valid.
    void verifyRoll(const QString& card, const QString& rollFolder, const QStringList& files);
};

void OffloadTest::initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xxhsum")).isEmpty(),
             "xxhsum (Debian's xxhash) is needed");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty(),
             "xmllint (Debian's libxml2-utils) is needed");
}

void OffloadTest::verifyRoll(const QString& card, const QString& rollFolder,
                             const QStringList& files) {
    const QMap<QString, QString> listed = manifestHashes(rollFolder);
    QCOMPARE(listed.size(), files.size());
    for (const QString& path : files) {
        const QString original = card + QLatin1Char('/') + path;
        const QString copy = rollFolder + QLatin1Char('/') + path;
        QCOMPARE(QFileInfo(copy).size(), QFileInfo(original).size());
        QCOMPARE(QFileInfo(copy).lastModified(), QFileInfo(original).lastModified());
        const QString hash = xxhsumOf(original);
        QCOMPARE(hash.size(), 16);
        QCOMPARE(xxhsumOf(copy), hash);
        QCOMPARE(listed.value(path), hash);
    }
    const QString problems = schemaProblems(rollFolder);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QVERIFY2(partialFilesIn(rollFolder).isEmpty(),
             qPrintable(partialFilesIn(rollFolder).join(' ')));
}

void OffloadTest::copiesEveryFileToBothDestinationsProvenAndSealed() {
    QTemporaryDir work;
    const QString card = work.filePath(QStringLiteral("A002"));
    const QStringList files = writeCard(card);
    const QStringList destinations{work.filePath(QStringLiteral("Raid 1")),
                                   work.filePath(QStringLiteral("Shuttle"))};

    const Run offloaded = offload(card, destinations);
    QVERIFY2(offloaded.exitCode == 0, qPrintable(offloaded.output));
    QVERIFY2(offloaded.output.contains(QStringLiteral("Offloaded 7 files")),
             qPrintable(offloaded.output));
    QVERIFY2(offloaded.output.contains(QStringLiteral("verified on 2 of 2 destinations")),
             qPrintable(offloaded.output));
    for (const QString& destination : destinations) {
        const QString roll = destination + QStringLiteral("/A002");
        verifyRoll(card, roll, files);
        QVERIFY(QFileInfo(roll + QStringLiteral("/DCIM/EMPTY")).isDir());
        QCOMPARE(generationsOf(roll).size(), 1);
        QVERIFY(generationsOf(roll).constFirst().startsWith(QStringLiteral("0001_A002_")));
    }
}

void OffloadTest::resumesAnInterruptedOffload_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("generationsBefore"); // what the interrupted run sealed

    QTest::newRow("Ctrl+C: what was verified is sealed") << int(SIGINT) << 1;
    QTest::newRow("killed: nothing sealed") << int(SIGKILL) << 0;
}

void OffloadTest::resumesAnInterruptedOffload() {
    QFETCH(int, signalNumber);
    QFETCH(int, generationsBefore);
    QTemporaryDir work;
    const QString card = work.filePath(QStringLiteral("CARD"));
    putFile(card + QStringLiteral("/A_first.MP4"), randomBytes(qint64(1) << 20));
    putFile(card + QStringLiteral("/B_big.MP4"), randomBytes(qint64(192) << 20));
    putFile(card + QStringLiteral("/C_last.XML"), randomBytes(3000));
    const QStringList files{QStringLiteral("A_first.MP4"), QStringLiteral("B_big.MP4"),
                            QStringLiteral("C_last.XML")};
    const QString roll = work.filePath(QStringLiteral("D1/CARD"));
    const QString partial = roll + QStringLiteral("/.B_big.MP4.partial");

    QProcess interrupted;
    interrupted.start(Cli, {QStringLiteral("--offload"), card, QStringLiteral("--to"),
                            work.filePath(QStringLiteral("D1")), QStringLiteral("--to"),
                            work.filePath(QStringLiteral("D2"))});
    QVERIFY(interrupted.waitForStarted());
    // Closely watched, so that the signal comes while the big file is being copied.
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(partial).size() == 0 && waited.elapsed() < 30000 &&
           interrupted.state() == QProcess::Running) {
        QThread::usleep(1000);
    }
    QVERIFY2(QFileInfo(partial).size() > 0, "the big file's copy never began");
    ::kill(pid_t(interrupted.processId()), signalNumber);
    QVERIFY(interrupted.waitForFinished(60000));
    if (signalNumber == SIGINT) {
        QCOMPARE(interrupted.exitCode(), 130);
    }
    QCOMPARE(generationsOf(roll).size(), generationsBefore);
    // A copy whose writing was over when the signal came is still read back and named: under
    // its name it is the card's, and sealed after Ctrl+C; otherwise it is nowhere.
    const QString big = roll + QStringLiteral("/B_big.MP4");
    if (QFileInfo::exists(big)) {
        QCOMPARE(xxhsumOf(big), xxhsumOf(card + QStringLiteral("/B_big.MP4")));
        QCOMPARE(manifestHashes(roll).contains(QStringLiteral("B_big.MP4")),
                 signalNumber == SIGINT);
    } else {
        QVERIFY(!manifestHashes(roll).contains(QStringLiteral("B_big.MP4")));
    }
    struct stat first {};
    QCOMPARE(::stat(QFile::encodeName(roll + QStringLiteral("/A_first.MP4")).constData(), &first),
             0);

    const Run resumed =
        offload(card, {work.filePath(QStringLiteral("D1")), work.filePath(QStringLiteral("D2"))});
    QVERIFY2(resumed.exitCode == 0, qPrintable(resumed.output));
    for (const QString& destination : {QStringLiteral("D1"), QStringLiteral("D2")}) {
        verifyRoll(card, work.filePath(destination + QStringLiteral("/CARD")), files);
    }
    QCOMPARE(generationsOf(roll).size(), generationsBefore + 1);
    // The file verified before the interruption was read again, not written again.
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(roll + QStringLiteral("/A_first.MP4")).constData(), &after),
             0);
    QCOMPARE(after.st_ino, first.st_ino);
    QCOMPARE(after.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
}

void OffloadTest::neverReplacesAFileThatDiffersFromTheCard() {
    QTemporaryDir work;
    const QString card = work.filePath(QStringLiteral("CARD"));
    writeCard(card);
    const QStringList destinations{work.filePath(QStringLiteral("D1")),
                                   work.filePath(QStringLiteral("D2"))};
    QCOMPARE(offload(card, destinations).exitCode, 0);

    // One byte changed in a copy, its size and time kept: only its content tells.
    const QString tampered =
        work.filePath(QStringLiteral("D2/CARD/PRIVATE/M4ROOT/CLIP/C0001M01.XML"));
    QByteArray bytes = contentOf(tampered);
    bytes[600] = char(bytes[600] ^ 0x01);
    const QDateTime modified = QFileInfo(tampered).lastModified();
    {
        QFile file(tampered);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write(bytes);
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    putFile(card + QStringLiteral("/PRIVATE/M4ROOT/CLIP/C0002.MP4"), randomBytes(5000));

    const Run refused = offload(card, destinations);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.output.contains(tampered + QStringLiteral(": differs from the card's file")),
             qPrintable(refused.output));
    QCOMPARE(contentOf(tampered), bytes);
    for (const QString& destination : destinations) {
        QVERIFY(!QFileInfo::exists(destination +
                                   QStringLiteral("/CARD/PRIVATE/M4ROOT/CLIP/C0002.MP4")));
        QCOMPARE(generationsOf(destination + QStringLiteral("/CARD")).size(), 1);
    }
}

void OffloadTest::failedCardReadFailsThatFileAlone() {
    FailingReads card;
    QTemporaryDir work;
    putFile(card.backingPath(QStringLiteral("C0001.MP4")), randomBytes(qint64(2) << 20));
    putFile(card.backingPath(QStringLiteral("C0002.MP4")), randomBytes(qint64(2) << 20));
    putFile(card.backingPath(QStringLiteral("C0002M01.XML")), randomBytes(900));
    if (const QString why = card.mount(QStringLiteral("C0002.MP4"), qint64(1) << 20, 4096);
        !why.isEmpty()) {
        QSKIP(qPrintable(why));
    }
    const QString cardFolder = QFileInfo(card.filePath(QStringLiteral("C0001.MP4"))).path();
    const QString destination = work.filePath(QStringLiteral("D1"));

    const Run failed = run(Cli, {QStringLiteral("--offload"), cardFolder, QStringLiteral("--to"),
                                 destination, QStringLiteral("--roll"), QStringLiteral("A003")});
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(failed.output.contains(card.filePath(QStringLiteral("C0002.MP4")) +
                                    QStringLiteral(": cannot be read: Input/output error")),
             qPrintable(failed.output));
    const QString roll = destination + QStringLiteral("/A003");
    QVERIFY(!QFileInfo::exists(roll + QStringLiteral("/C0002.MP4")));
    QVERIFY(partialFilesIn(roll).isEmpty());
    verifyRoll(cardFolder, roll, {QStringLiteral("C0001.MP4"), QStringLiteral("C0002M01.XML")});
}

void OffloadTest::destinationThatCannotBeWrittenFailsItsFiles_data() {
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("reason");

    QTest::newRow("full") << true << QStringLiteral("No space left on device");
    QTest::newRow("read-only") << false << QStringLiteral("Read-only file system");
}

void OffloadTest::destinationThatCannotBeWrittenFailsItsFiles() {
    QFETCH(bool, full);
    QFETCH(QString, reason);
    QTemporaryDir work;
    const QString card = work.filePath(QStringLiteral("CARD"));
    putFile(card + QStringLiteral("/A_small.XML"), randomBytes(4000));
    putFile(card + QStringLiteral("/B_large.MP4"), randomBytes(qint64(12) << 20));
    putFile(card + QStringLiteral("/C_after.XML"), randomBytes(4000));

    // A disk with room for the small files but not the large one; or one mounted read-only
    // with the roll's folder already made on it.
    ExfatImage disk(qint64(8) << 20);
    if (!disk.unavailable().isEmpty()) {
        QSKIP(qPrintable(disk.unavailable()));
    }
    QString failing = disk.path();
    QTemporaryDir readOnly;
    if (!full) {
        QVERIFY(QDir().mkpath(disk.filePath(QStringLiteral("CARD"))));
        failing = readOnly.path();
        const Run bound =
            run(QStringLiteral("mount"), {QStringLiteral("--bind"), QStringLiteral("-o"),
                                          QStringLiteral("ro"), disk.path(), failing});
        if (bound.exitCode != 0) {
            QSKIP(qPrintable(QStringLiteral("no read-only bind mount: ") + bound.output));
        }
    }
    const QString good = work.filePath(QStringLiteral("D1"));
    const Run failed = offload(card, {good, failing});
    if (!full) {
        run(QStringLiteral("umount"), {failing});
    }
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(failed.output.contains(QStringLiteral(": cannot be written: ") + reason),
             qPrintable(failed.output));
    verifyRoll(card, good + QStringLiteral("/CARD"),
               {QStringLiteral("A_small.XML"), QStringLiteral("B_large.MP4"),
                QStringLiteral("C_after.XML")});
    const QString failingRoll = disk.filePath(QStringLiteral("CARD"));
    QVERIFY(!QFileInfo::exists(failingRoll + QStringLiteral("/B_large.MP4")));
    QVERIFY(partialFilesIn(failingRoll).isEmpty());
    if (full) {
        // What was verified before the disk filled is sealed, and nothing else.
        QCOMPARE(manifestHashes(failingRoll).keys(), QStringList{QStringLiteral("A_small.XML")});
    }
}

void OffloadTest::preparesFromTheVerifiedCopyOutsideTheRoll() {
    QTemporaryDir work;
    const QString card = work.filePath(QStringLiteral("A004"));
    QVERIFY(QDir().mkpath(card + QStringLiteral("/DCIM/100MEDIA")));
    QVERIFY(TestMedia::makeClip(card + QStringLiteral("/DCIM/100MEDIA/C0001.MP4")));
    const QString log = work.filePath(QStringLiteral("run.log"));

    const Run prepared = run(Cli, {QStringLiteral("--offload"), card, QStringLiteral("--to"),
                                   work.filePath(QStringLiteral("D1")), QStringLiteral("--to"),
                                   work.filePath(QStringLiteral("D2")), QStringLiteral("--lq"),
                                   QStringLiteral("--log"), log});
    QVERIFY2(prepared.exitCode == 0, qPrintable(prepared.output));
    // The run's last word is the offload's figures.
    QVERIFY2(prepared.output.trimmed()
                 .section(QLatin1Char('\n'), -1)
                 .startsWith(QStringLiteral("Offloaded 1 files")),
             qPrintable(prepared.output));
    const QString roll = work.filePath(QStringLiteral("D1/A004"));
    const QString outputs = roll + QStringLiteral("_prepared/A004/DCIM/100MEDIA");
    QCOMPARE(QDir(outputs).entryList(QDir::Files).size(), 1);
    // ffmpeg read the proven copy, never the card.
    const QString logText = QString::fromUtf8(contentOf(log));
    QVERIFY2(logText.contains(roll + QStringLiteral("/DCIM/100MEDIA/C0001.MP4")),
             qPrintable(logText));
    QVERIFY(!logText.contains(card + QStringLiteral("/DCIM")));
    // The roll holds what its manifest says and nothing else.
    const Run verified = run(Cli, {QStringLiteral("--verify-offload"), roll});
    QVERIFY2(verified.exitCode == 0, qPrintable(verified.output));
}

void OffloadTest::namesTheRollAfterTheCardsVolumeLabel() {
    // Read from the exFAT file system itself where udev's by-label links are missing.
    ExfatImage card(ExfatImage::DefaultBytes, QStringLiteral("A005 Día"));
    if (!card.unavailable().isEmpty()) {
        QSKIP(qPrintable(card.unavailable()));
    }
    putFile(card.filePath(QStringLiteral("DCIM/C0001.MP4")), randomBytes(5000));
    QTemporaryDir work;

    const Run offloaded = offload(card.path(), {work.path()});
    QVERIFY2(offloaded.exitCode == 0, qPrintable(offloaded.output));
    QVERIFY(QFileInfo::exists(work.filePath(QStringLiteral("A005 Día/DCIM/C0001.MP4"))));
    QCOMPARE(generationsOf(work.filePath(QStringLiteral("A005 Día"))).size(), 1);
}

QTEST_GUILESS_MAIN(OffloadTest)
#include "OffloadTest.moc"
