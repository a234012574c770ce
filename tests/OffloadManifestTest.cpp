// A roll's ASC MHL manifest against the real thing: every hash against `xxhsum -H1`, every file
// Reelprep writes against the published schemas (xmllint), the folder hashes and C4 ids against
// the published example roll, and `reelprep-cli --verify-offload` on a roll that was tampered
// with.
#include "C4Id.h"
#include "DirectoryHash.h"
#include "DurableFile.h"
#include "MhlChain.h"
#include "MhlGeneration.h"
#include "MhlHistory.h"
#include "RollSeal.h"
#include "SealedRoll.h"
#include "Xxh64.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <thread>
#include <vector>

class OffloadManifestTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void xxh64OfChunksIsTheWholeInputs_data();
    void xxh64OfChunksIsTheWholeInputs();
    void c4IdsOfTheExampleGenerations();
    void folderHashesOfTheExampleRoll();
    void sealedRollMatchesXxhsumAndTheSchemas();
    void nextGenerationJoinsTheChain();
    void sealsAtOnceEachGetANumberOfTheirOwn();
    void verifyOffloadPassesOnAnUntouchedRoll();
    void verifyOffloadNamesChangedMissingAndNewFiles();
    void damagedHistoryIsRefused_data();
    void damagedHistoryIsRefused();
    void generationIsNeverReplaced();
    void verifyOffloadTakesItsRollAlone();

private:
    QString m_xmllint;
    QString m_xxhsum;
};

using namespace Reelprep;

namespace {

const QString Cli = QStringLiteral(REELPREP_CLI_PATH);
const QString Data = QStringLiteral(REELPREP_TEST_DATA "/mhl");
constexpr int Minutes = 60000;

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    Run result;
    if (process.waitForFinished(5 * Minutes) && process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A camera's roll as it comes off a card: clips with their sidecars, a hidden file, folders
// below with spaces and letters beyond ASCII in their names, an empty file and an empty folder,
// a file longer than one read, and the Finder's litter that every roll ignores.
const QStringList RollFiles = {
    "Clips/A001C001_250304_R1AB.MOV",
    "Clips/A001C001_250304_R1AB.XML",
    "Clips/A001C002_250304_R1AB.MOV",
    ".hidden_index",
    "Sub folder/Prise de vue été/Ärger & Öl.txt",
    "empty.bin",
    "large.bin",
};

QString makeRoll(const QString& parent) {
    QString roll = parent + "/A001R1AB";
    for (int index = 0; index < RollFiles.size(); ++index) {
        QByteArray bytes = QByteArray("content of ") + RollFiles[index].toUtf8();
        if (RollFiles[index] == "empty.bin") {
            bytes.clear();
        }
        if (RollFiles[index] == "large.bin") {
            bytes = QByteArray(9 * 1024 * 1024 + 7, char('a' + index));
        }
        writeFile(roll + '/' + RollFiles[index], bytes);
    }
    QDir().mkpath(roll + "/Empty folder");
    writeFile(roll + "/Clips/.DS_Store", "Finder");
    return roll;
}

using SealedRoll::seal;

QStringList generationsOf(const QString& roll) {
    return QDir(roll + "/ascmhl").entryList({"*.mhl"}, QDir::Files, QDir::Name);
}

// The text of every `xxh64` of a `hash` with `action` in a generation.
int countOf(const QString& generation, const QString& action) {
    return int(QString::fromUtf8(readFile(generation)).count("action=\"" + action + "\""));
}

} // namespace

void OffloadManifestTest::initTestCase() {
    m_xmllint = QStandardPaths::findExecutable("xmllint");
    m_xxhsum = QStandardPaths::findExecutable("xxhsum");
    QVERIFY2(!m_xmllint.isEmpty(), "xmllint (Debian's libxml2-utils) is needed");
    QVERIFY2(!m_xxhsum.isEmpty(), "xxhsum (Debian's xxhash) is needed");
}

void OffloadManifestTest::xxh64OfChunksIsTheWholeInputs_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("hex");
    // Known values of XXH64 with seed 0.
    QTest::newRow("empty") << QByteArray() << "ef46db3751d8e999";
    QTest::newRow("a") << QByteArray("a") << "d24ec4f1a98c6e5b";
    QTest::newRow("longer than a stripe")
        << QByteArray("The quick brown fox jumps over the lazy dog, twice over: the quick "
                      "brown fox jumps over the lazy dog.")
        << QString();
}

void OffloadManifestTest::xxh64OfChunksIsTheWholeInputs() {
    QFETCH(QByteArray, input);
    QFETCH(QString, hex);
    Xxh64 chunked;
    for (qsizetype start = 0; start < input.size(); start += 7) {
        chunked.add(input.mid(start, 7));
    }
    QCOMPARE(Xxh64::hexText(chunked.value()), Xxh64::hexText(Xxh64::of(input)));
    if (!hex.isEmpty()) {
        QCOMPARE(Xxh64::hexText(chunked.value()), hex);
    }
}

void OffloadManifestTest::c4IdsOfTheExampleGenerations() {
    QList<MhlChain::Link> links;
    QString error;
    QVERIFY2(MhlChain::parse(readFile(Data + "/example-ascmhl_chain.xml"), &links, &error),
             qPrintable(error));
    QCOMPARE(links.size(), 2);
    for (const MhlChain::Link& link : links) {
        const QString example =
            QString("example-%1.mhl").arg(link.sequenceNumber, 4, 10, QChar('0'));
        QCOMPARE(C4Id::of(readFile(Data + '/' + example)), link.c4);
        QCOMPARE(link.c4.size(), C4Id::Length);
    }
    // Read back as written.
    QList<MhlChain::Link> again;
    QVERIFY(MhlChain::parse(MhlChain::xml(links), &again, &error));
    QCOMPARE(again, links);
}

void OffloadManifestTest::folderHashesOfTheExampleRoll() {
    QTemporaryDir parent;
    const QString roll = parent.path() + "/A002R2EC";
    QList<MhlChain::Link> links;
    QString error;
    QVERIFY(MhlChain::parse(readFile(Data + "/example-ascmhl_chain.xml"), &links, &error));
    for (const MhlChain::Link& link : links) {
        const QString example =
            QString("example-%1.mhl").arg(link.sequenceNumber, 4, 10, QChar('0'));
        writeFile(roll + "/ascmhl/" + link.fileName, readFile(Data + '/' + example));
    }
    writeFile(roll + "/ascmhl/ascmhl_chain.xml", readFile(Data + "/example-ascmhl_chain.xml"));

    const MhlHistory history = MhlHistory::read(roll);
    QVERIFY2(history.isValid(), qPrintable(history.error()));
    QCOMPARE(history.nextSequenceNumber(), 3);
    QCOMPARE(history.lastVerified().keys(),
             QStringList({"Clips/A002C006_141024_R2EC.mov", "Clips/A002C007_141024_R2EC.mov",
                          "Sidecar.txt"}));
    QCOMPARE(history.lastVerified().value("Sidecar.txt").size, 58);
    const auto hashes = DirectoryHash::ofRoll(history.lastVerified().values(), {});
    const auto hexOf = [&](const QString& folder) {
        return QStringList{Xxh64::hexText(hashes.value(folder).content),
                           Xxh64::hexText(hashes.value(folder).structure)};
    };
    QCOMPARE(hexOf("Clips"), QStringList({"4c226b42e27d7af3", "906faa843d591a9f"}));
    QCOMPARE(hexOf(""), QStringList({"8d02114c32e28cbe", "f557f8ca8e5a88ef"}));
}

void OffloadManifestTest::sealedRollMatchesXxhsumAndTheSchemas() {
    QTemporaryDir parent;
    const QString roll = makeRoll(parent.path());
    const QString generation = seal(roll);
    QVERIFY2(QFileInfo(generation).fileName().startsWith("0001_A001R1AB_"), qPrintable(generation));
    QVERIFY(QFileInfo(generation).fileName().endsWith("Z.mhl"));
    const Run valid = run(m_xmllint, {"--noout", "--schema", Data + "/ASCMHL.xsd", generation});
    QVERIFY2(valid.exitCode == 0, qPrintable(valid.err));
    const Run chain = run(m_xmllint, {"--noout", "--schema", Data + "/ASCMHLDirectory.xsd",
                                      roll + "/ascmhl/ascmhl_chain.xml"});
    QVERIFY2(chain.exitCode == 0, qPrintable(chain.err));

    const MhlHistory history = MhlHistory::read(roll);
    QVERIFY2(history.isValid(), qPrintable(history.error()));
    QStringList expected = RollFiles;
    expected.sort();
    QCOMPARE(history.lastVerified().keys(), expected);
    for (const RollFile& file : history.lastVerified()) {
        const Run sum = run(m_xxhsum, {"-H1", roll + '/' + file.path});
        QCOMPARE(sum.exitCode, 0);
        QCOMPARE(Xxh64::hexText(file.xxh64), sum.out.section(' ', 0, 0));
        QCOMPARE(file.size, QFileInfo(roll + '/' + file.path).size());
    }
    const QString text = QString::fromUtf8(readFile(generation));
    QVERIFY(text.contains("<process>transfer</process>"));
    // One directoryhash per folder below the roll, the empty one too; the roll's are the root's.
    QCOMPARE(text.count("<directoryhash>"), 4);
    QVERIFY(text.contains(">Empty folder</path>"));
    QVERIFY(!text.contains(".DS_Store</path>"));
}

void OffloadManifestTest::nextGenerationJoinsTheChain() {
    QTemporaryDir parent;
    const QString roll = makeRoll(parent.path());
    QVERIFY(!seal(roll).startsWith("not sealed"));
    QTest::qWait(1100); // a second later, as a later offload's generation is named
    const QString second = seal(roll);
    QVERIFY2(QFileInfo(second).fileName().startsWith("0002_A001R1AB_"), qPrintable(second));
    QCOMPARE(generationsOf(roll).size(), 2);
    QList<MhlChain::Link> links;
    QString error;
    QVERIFY(MhlChain::parse(readFile(roll + "/ascmhl/ascmhl_chain.xml"), &links, &error));
    QCOMPARE(links.size(), 2);
    for (int index = 0; index < 2; ++index) {
        QCOMPARE(links[index].sequenceNumber, index + 1);
        QCOMPARE(links[index].fileName, generationsOf(roll)[index]);
        QCOMPARE(C4Id::of(readFile(roll + "/ascmhl/" + links[index].fileName)), links[index].c4);
    }
    // Nothing left under a partial name.
    QCOMPARE(QDir(roll + "/ascmhl").entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void OffloadManifestTest::sealsAtOnceEachGetANumberOfTheirOwn() {
    QTemporaryDir parent;
    const QString roll = makeRoll(parent.path());
    const QList<RollFile> files = SealedRoll::hashedInPlace(roll);
    constexpr int Seals = 4;
    std::vector<RollSeal::Result> results(Seals);
    std::vector<std::thread> sealing;
    sealing.reserve(Seals);
    for (int index = 0; index < Seals; ++index) {
        sealing.emplace_back([&, index] {
            results[std::size_t(index)] =
                RollSeal::seal({roll, "A001R1AB", MhlGeneration::Transfer, files});
        });
    }
    for (std::thread& each : sealing) {
        each.join();
    }
    for (const RollSeal::Result& result : results) {
        QVERIFY2(result.sealed, qPrintable(result.error));
    }
    QList<MhlChain::Link> links;
    QString error;
    QVERIFY(MhlChain::parse(readFile(roll + "/ascmhl/ascmhl_chain.xml"), &links, &error));
    QCOMPARE(links.size(), Seals);
    for (int index = 0; index < Seals; ++index) {
        QCOMPARE(links[index].sequenceNumber, index + 1);
    }
    QCOMPARE(generationsOf(roll).size(), Seals);
}

void OffloadManifestTest::verifyOffloadPassesOnAnUntouchedRoll() {
    QTemporaryDir parent;
    const QString roll = makeRoll(parent.path());
    QVERIFY(!seal(roll).startsWith("not sealed"));
    const Run verified = run(Cli, {"--verify-offload", roll});
    QVERIFY2(verified.exitCode == 0, qPrintable(verified.err + verified.out));
    QVERIFY(verified.out.isEmpty());
    QVERIFY2(verified.err.contains("7 of 7 files of A001R1AB verified"), qPrintable(verified.err));
    QCOMPARE(generationsOf(roll).size(), 2);
    const QString generation = roll + "/ascmhl/" + generationsOf(roll).last();
    const Run valid = run(m_xmllint, {"--noout", "--schema", Data + "/ASCMHL.xsd", generation});
    QVERIFY2(valid.exitCode == 0, qPrintable(valid.err));
    QVERIFY(readFile(generation).contains("<process>in-place</process>"));
    QCOMPARE(countOf(generation, "verified"), RollFiles.size());
    // The same content and structure as sealed.
    const QByteArray first = readFile(roll + "/ascmhl/" + generationsOf(roll).first());
    QCOMPARE(QString(readFile(generation))
                 .section("<roothash>", 1)
                 .section("</roothash>", 0, 0)
                 .remove(QRegularExpression(" hashdate=\"[^\"]*\"")),
             QString(first)
                 .section("<roothash>", 1)
                 .section("</roothash>", 0, 0)
                 .remove(QRegularExpression(" hashdate=\"[^\"]*\"")));
}

void OffloadManifestTest::verifyOffloadNamesChangedMissingAndNewFiles() {
    QTemporaryDir parent;
    const QString roll = makeRoll(parent.path());
    QVERIFY(!seal(roll).startsWith("not sealed"));
    // One byte changed in place, the size and the date kept.
    const QString tampered = roll + "/Clips/A001C002_250304_R1AB.MOV";
    const QDateTime modified = QFileInfo(tampered).lastModified();
    {
        QFile clip(tampered);
        QVERIFY(clip.open(QIODevice::ReadWrite));
        QVERIFY(clip.seek(3));
        QCOMPARE(clip.write("X"), 1);
        clip.close();
        QVERIFY(clip.open(QIODevice::ReadWrite));
        QVERIFY(clip.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    QVERIFY(QFile::remove(roll + "/Sub folder/Prise de vue été/Ärger & Öl.txt"));
    writeFile(roll + "/Clips/added later.txt", "not from the card");

    for (int round = 0; round < 2; ++round) { // the second round against the same history
        const Run verified = run(Cli, {"--verify-offload", roll});
        QCOMPARE(verified.exitCode, 1);
        const QStringList lines = verified.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(
            lines[0].startsWith("changed: Clips/A001C002_250304_R1AB.MOV: its content changed"),
            qPrintable(lines[0]));
        QCOMPARE(lines[1], "missing: Sub folder/Prise de vue été/Ärger & Öl.txt");
        QCOMPARE(lines[2], "new: Clips/added later.txt");
        QVERIFY2(verified.err.contains("5 of 7 files of A001R1AB verified against its manifest; 1 "
                                       "changed, 1 missing, 1 new"),
                 qPrintable(verified.err));
        const QString generation = roll + "/ascmhl/" + generationsOf(roll).last();
        const Run valid = run(m_xmllint, {"--noout", "--schema", Data + "/ASCMHL.xsd", generation});
        QVERIFY2(valid.exitCode == 0, qPrintable(valid.err));
        QCOMPARE(countOf(generation, "failed"), 1);
        QCOMPARE(countOf(generation, "verified"), 5);
        QVERIFY(!readFile(generation).contains("added later"));
    }
    QCOMPARE(generationsOf(roll).size(), 3);
}

void OffloadManifestTest::damagedHistoryIsRefused_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("generation changed") << "generation"
                                        << "was changed after it was written";
    QTest::newRow("generation gone") << "remove"
                                     << "is missing or cannot be read";
    QTest::newRow("chain not XML") << "chain"
                                   << "is not an ASC MHL chain";
}

void OffloadManifestTest::damagedHistoryIsRefused() {
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    QTemporaryDir parent;
    const QString roll = makeRoll(parent.path());
    const QString generation = seal(roll);
    const QString chain = roll + "/ascmhl/ascmhl_chain.xml";
    if (damage == "generation") {
        writeFile(generation, readFile(generation).replace("<hostname>", "<hostname>x"));
    } else if (damage == "remove") {
        QVERIFY(QFile::remove(generation));
    } else {
        writeFile(chain, readFile(chain).replace("</ascmhldirectory>", ""));
    }
    const QByteArray chainBefore = readFile(chain);
    const Run verified = run(Cli, {"--verify-offload", roll});
    QCOMPARE(verified.exitCode, 1);
    QVERIFY2(verified.err.contains(reason), qPrintable(verified.err));
    // Nothing is written to a roll whose history cannot be trusted.
    QCOMPARE(readFile(chain), chainBefore);
    QCOMPARE(generationsOf(roll).size(), damage == "remove" ? 0 : 1);
}

void OffloadManifestTest::generationIsNeverReplaced() {
    QTemporaryDir folder;
    const QString path = folder.path() + "/0001_A_2025-03-04_101500Z.mhl";
    QString error;
    QVERIFY(DurableFile::write(path, "first", DurableFile::Existing::Kept, &error));
    QVERIFY(!DurableFile::write(path, "second", DurableFile::Existing::Kept, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(path), "first");
    QVERIFY(DurableFile::write(path, "third", DurableFile::Existing::Replaced, &error));
    QCOMPARE(readFile(path), "third");
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void OffloadManifestTest::verifyOffloadTakesItsRollAlone() {
    QTemporaryDir parent;
    const Run withPath = run(Cli, {"--verify-offload", parent.path(), parent.path()});
    QCOMPARE(withPath.exitCode, 2);
    QVERIFY2(withPath.err.contains("--verify-offload takes its roll alone"),
             qPrintable(withPath.err));
    const Run notARoll = run(Cli, {"--verify-offload", parent.path()});
    QCOMPARE(notARoll.exitCode, 1);
    QVERIFY2(notARoll.err.contains("has no manifest"), qPrintable(notARoll.err));
    QVERIFY(QDir(parent.path()).isEmpty());
}

QTEST_GUILESS_MAIN(OffloadManifestTest)
#include "OffloadManifestTest.moc"
