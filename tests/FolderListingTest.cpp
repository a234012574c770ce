#include "FolderListing.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Reelprep;

class FolderListingTest : public QObject {
    Q_OBJECT

private slots:
    void listsVideoFiles_data();
    void listsVideoFiles();
    void skipsLinkLoopsAndUnreadableFolders();
    void saysWhyNamesNotInUtf8AreSkipped();
    void saysWhyEntriesThatAreNoFilesAreSkipped_data();
    void saysWhyEntriesThatAreNoFilesAreSkipped();
};

namespace {

// Creates each relative path under `root`: a trailing "/" makes a folder, anything else an
// empty file.
void makeTree(const QString& root, const QStringList& entries) {
    for (const QString& entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
}

QStringList relativeTo(const QString& root, const QStringList& paths) {
    QStringList relative;
    for (const QString& path : paths) {
        relative << QDir(root).relativeFilePath(path);
    }
    return relative;
}

} // namespace

void FolderListingTest::listsVideoFiles_data() {
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QString>("outputFolder"); // relative to the root; never entered
    QTest::addColumn<QStringList>("listed");

    const QStringList tree = {"b.mp4",           "A.MP4",           "c.Mp4",
                              "notes.txt",       "clip.avi",        "._a.mp4",
                              ".hidden/x.mp4",   "sub/d.mp4",       "sub/deeper/e.MP4",
                              "AVI_HQ/a_hq.mp4", "MPG_LQ/a_lq.mp4", "folder.mp4/f.mp4"};
    QTest::newRow("one folder") << tree << false << "" << QStringList{"A.MP4", "b.mp4", "c.Mp4"};
    QTest::newRow("the whole tree")
        << tree << true << ""
        << QStringList{"A.MP4",     "b.mp4",           "c.Mp4", "folder.mp4/f.mp4",
                       "sub/d.mp4", "sub/deeper/e.MP4"};
    QTest::newRow("the output folder inside the tree")
        << tree << true << "sub" << QStringList{"A.MP4", "b.mp4", "c.Mp4", "folder.mp4/f.mp4"};
    QTest::newRow("every camera format")
        << QStringList{"a.mov", "B.M4V", "00001.MTS", "c.m2ts", "C0001.MXF", "d.MKV", "e.mp4v"}
        << false << ""
        << QStringList{"00001.MTS", "a.mov", "B.M4V", "c.m2ts", "C0001.MXF", "d.MKV"};
    QTest::newRow("Reelprep's own outputs")
        << QStringList{"clip.mp4",
                       "clip_hq.mov",
                       "CLIP_HQ.MKV",
                       "clip_lq.mov",
                       "CLIP_COPY.MOV",
                       "talk_hq.mov",
                       "talk_copy.mov",
                       "clip_hq.reelprep-partial.mov",
                       "x.reelprep-partial-2.mkv"}
        << false << "" << QStringList{"clip.mp4", "talk_copy.mov", "talk_hq.mov"};
    // No format writes .mp4 or .mts: such a name is a clip, whatever it ends in.
    QTest::newRow("a clip named as an output in a camera's container")
        << QStringList{"b.mp4", "b_hq.mp4", "B_HQ.MTS", "b_lq.mpg"} << false << ""
        << QStringList{"b.mp4", "b_hq.mp4", "B_HQ.MTS"};
    QTest::newRow("nothing to list") << QStringList{"a.txt", "sub/"} << true << "" << QStringList{};
}

void FolderListingTest::listsVideoFiles() {
    QFETCH(QStringList, tree);
    QFETCH(bool, recursive);
    QFETCH(QString, outputFolder);
    QTemporaryDir root;
    makeTree(root.path(), tree);

    FolderListing::Options options;
    options.recursive = recursive;
    if (!outputFolder.isEmpty()) {
        options.skippedFolder = root.filePath(outputFolder + "/"); // as typed, with its "/"
    }
    const FolderListing listing = FolderListing::list(root.path(), options);
    QTEST(relativeTo(root.path(), listing.files()), "listed");
    for (const QString& problem : listing.problems()) {
        QVERIFY2(problem.startsWith("Left out \"") && problem.contains("\": an output of \"") &&
                     QRegularExpression("of \"[^\"]+\\.(mp4|MP4)\", not a clip\\.$")
                         .match(problem)
                         .hasMatch(),
                 qPrintable(problem));
    }
}

void FolderListingTest::skipsLinkLoopsAndUnreadableFolders() {
    QTemporaryDir root;
    makeTree(root.path(), {"a.mp4", "sub/b.mp4", "locked/c.mp4"});
    QVERIFY(QFile::link(root.path(), root.path() + QStringLiteral("/sub/loop")));
    QFile::setPermissions(root.path() + QStringLiteral("/locked"), QFileDevice::WriteOwner);
    const bool rootIgnoresPermissions = QFileInfo(root.path() + "/locked/c.mp4").exists();

    FolderListing::Options options;
    options.recursive = true;
    const FolderListing listing = FolderListing::list(root.path(), options);
    QFile::setPermissions(root.path() + QStringLiteral("/locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QStringList expected = {"a.mp4", "sub/b.mp4"};
    if (rootIgnoresPermissions) {
        expected.insert(1, "locked/c.mp4");
    } else {
        QVERIFY(listing.problems().join('\n').contains("locked"));
    }
    QCOMPARE(relativeTo(root.path(), listing.files()), expected);
    QVERIFY(listing.problems().join('\n').contains("sub/loop"));
}

// A Latin-1 "café.mp4" cannot be opened by the name Qt gives it: it is not listed, but said.
void FolderListingTest::saysWhyNamesNotInUtf8AreSkipped() {
    QTemporaryDir root;
    makeTree(root.path(), {"a.mp4"});
    const QByteArray folder = QFile::encodeName(root.path());
    for (const QByteArray& name : {QByteArray("caf\xe9.mp4"), QByteArray("notes\xe9.txt")}) {
        const int file = ::open((folder + '/' + name).constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(file >= 0);
        ::close(file);
    }
    QVERIFY(::mkdir((folder + "/d\xe9").constData(), 0700) == 0);

    for (const bool recursive : {false, true}) {
        FolderListing::Options options;
        options.recursive = recursive;
        const FolderListing listing = FolderListing::list(root.path(), options);
        QCOMPARE(relativeTo(root.path(), listing.files()), QStringList{"a.mp4"});
        const QStringList& problems = listing.problems();
        QCOMPARE(problems.size(), recursive ? 2 : 1);
        for (const QString& problem : problems) {
            QVERIFY2(problem.contains("its name is not UTF-8"), qPrintable(problem));
        }
    }
}

void FolderListingTest::saysWhyEntriesThatAreNoFilesAreSkipped_data() {
    QTest::addColumn<QStringList>("fifos");
    QTest::addColumn<QStringList>("links"); // "NAME -> TARGET", the target relative to the link
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("said"); // "NAME: why", each after "Skipped "FOLDER/"

    // A FIFO is never opened: an open would wait for a writer and hang the test.
    QTest::newRow("a FIFO") << QStringList{"pipe.mp4"} << QStringList{} << QStringList{"a.mp4"}
                            << QStringList{"pipe.mp4\": it is a FIFO (a named pipe), not a file."};
    QTest::newRow("a link that leads nowhere")
        << QStringList{} << QStringList{"gone.MOV -> moved/gone.MOV"} << QStringList{"a.mp4"}
        << QStringList{"gone.MOV\": it is a link that leads nowhere (\"FOLDER/moved/gone.MOV\" "
                       "does not exist)."};
    QTest::newRow("a link to itself")
        << QStringList{} << QStringList{"self.mp4 -> self.mp4"} << QStringList{"a.mp4"}
        << QStringList{"self.mp4\": it is a link that leads in a circle."};
    QTest::newRow("two links leading to each other, one hidden")
        << QStringList{} << QStringList{"one.mts -> .two.mts", ".two.mts -> one.mts"}
        << QStringList{"a.mp4"} << QStringList{"one.mts\": it is a link that leads in a circle."};
    QTest::newRow("a link to a FIFO")
        << QStringList{"pipe"} << QStringList{"via.mp4 -> pipe"} << QStringList{"a.mp4"}
        << QStringList{"via.mp4\": it is a FIFO (a named pipe), not a file."};
    QTest::newRow("a link to a clip") << QStringList{} << QStringList{"b.mp4 -> a.mp4"}
                                      << QStringList{"a.mp4", "b.mp4"} << QStringList{};
    QTest::newRow("not named as clips")
        << QStringList{"pipe.txt"} << QStringList{"gone.txt -> gone"} << QStringList{"a.mp4"}
        << QStringList{};
}

// Each is said, in the listing of its folder and in that of the tree, never passed over.
void FolderListingTest::saysWhyEntriesThatAreNoFilesAreSkipped() {
    QFETCH(QStringList, fifos);
    QFETCH(QStringList, links);
    QFETCH(QStringList, said);
    QTemporaryDir root;
    const QString folder = root.filePath("sub");
    makeTree(root.path(), {"sub/a.mp4"});
    for (const QString& fifo : fifos) {
        QCOMPARE(::mkfifo(QFile::encodeName(folder + '/' + fifo).constData(), 0600), 0);
    }
    for (const QString& link : links) {
        const QStringList ends = link.split(" -> ");
        QCOMPARE(::symlink(QFile::encodeName(ends.last()).constData(),
                           QFile::encodeName(folder + '/' + ends.first()).constData()),
                 0);
    }
    QStringList expected;
    for (const QString& line : said) {
        expected << QString("Skipped \"%1/%2").arg(folder, line).replace("FOLDER", folder);
    }

    for (const bool recursive : {false, true}) {
        FolderListing::Options options;
        options.recursive = recursive;
        const FolderListing listing =
            FolderListing::list(recursive ? root.path() : folder, options);
        QTEST(relativeTo(folder, listing.files()), "listed");
        QCOMPARE(listing.problems(), expected);
    }
}

QTEST_GUILESS_MAIN(FolderListingTest)
#include "FolderListingTest.moc"
