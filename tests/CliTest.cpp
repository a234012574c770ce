// reelprep-cli end to end: the real executable, started as a user or a script would start it,
// converting generated clips with the real ffmpeg; its exit status, what it says on standard
// error, the job list it prints and what happens when those lines run, even twice at once.
#include "OutputFormat.h"
#include "TestMedia.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <algorithm>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

class CliTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsThenSkipsOnSecondRun();
    void terminalGetsStatusLineUpdatedInPlace();
    void exitStatus_data();
    void exitStatus();
    void tellsWhyPathsAndEntriesAreLeftOut_data();
    void tellsWhyPathsAndEntriesAreLeftOut();
    void signalStopsRunAndExits130_data();
    void signalStopsRunAndExits130();
    void jobListLinesRunEachJobAlone_data();
    void jobListLinesRunEachJobAlone();
    void sameJobLineTwiceAtOnceGivesOneOutput();
    void jobListLeavesOutJobsThatCannotRun();
    void outputFolderLeavesTheCardAsItIs();
    void cardRootGivesOneJobPerRecording_data();
    void cardRootGivesOneJobPerRecording();
    void cardRecordingIsJoinedWithItsCamerasProxy();
    void jobLineTellsWhatTheOutputCannotCarry();
    void readsSonySidecarBesideClipGivenAlone();
    void loadsNoGuiLibrary();
    void listsFormatNamesDefaultFirst_data();
    void listsFormatNamesDefaultFirst();
};

namespace {

const QString Cli = QStringLiteral(REELPREP_CLI_PATH);
constexpr int Minutes = 60000;

// Names that a shell or an option parser would take apart.
const QStringList HostileNames = {
    QStringLiteral("it's \"$(touch pwned)\" `id` \\ x.mp4"),
    QStringLiteral("-r --overwrite.mp4"),
    QStringLiteral("two\nlines.MP4"),
};

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

CliResult finish(QProcess& process) {
    CliResult result;
    if (process.waitForFinished(5 * Minutes) && process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

CliResult
runCli(const QStringList& arguments,
       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(Cli, arguments);
    return finish(process);
}

// Output files (not the inputs, not partial files) under `folder`, relative to it.
QStringList outputs(const QString& folder) {
    QStringList found;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!path.endsWith(".mp4", Qt::CaseInsensitive) && !path.contains("reelprep-partial")) {
            found << QDir(folder).relativeFilePath(path);
        }
    }
    found.sort();
    return found;
}

// Pids of running processes whose command line mentions `text`.
QStringList processesMentioning(const QString& text) {
    QStringList pids;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : entries) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text.toUtf8())) {
            pids << pid;
        }
    }
    return pids;
}

} // namespace

void CliTest::initTestCase() {
    QVERIFY2(QFileInfo(Cli).isExecutable(), qPrintable(Cli));
}

void CliTest::convertsThenSkipsOnSecondRun() {
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath("card/DCIM"));
    QVERIFY(TestMedia::copyClip(folder.filePath("card/" + HostileNames.first())));
    QVERIFY(TestMedia::copyClip(folder.filePath("card/DCIM/B.MP4")));
    const QTemporaryDir logFolder;
    const QString log = logFolder.filePath("run.log");
    const QStringList arguments = {"--hq=ffvhuff", "--lq", "--lq-subdir",          "--recursive",
                                   "--log",        log,    folder.filePath("card")};

    const CliResult first = runCli(arguments);

    QCOMPARE(first.exitCode, 0);
    const QStringList expected = {"card/DCIM/B_HQ.AVI", "card/DCIM/MPG_LQ/B_LQ.MPG",
                                  "card/MPG_LQ/it's \"$(touch pwned)\" `id` \\ x_lq.mpg",
                                  "card/it's \"$(touch pwned)\" `id` \\ x_hq.avi"};
    QCOMPARE(outputs(folder.path()), expected);
    for (const QString& output : expected) {
        QVERIFY2(!TestMedia::videoStream(folder.filePath(output)).isEmpty(), qPrintable(output));
    }
    QCOMPARE(TestMedia::videoStream(folder.filePath(expected.first()))["codec_name"].toString(),
             QString("ffvhuff"));
    // Not a terminal: one line per job and the end, no status line drawn with "\r".
    QCOMPARE(first.err.count(
                 QRegularExpression(R"(^\[\d/4\] done: )", QRegularExpression::MultilineOption)),
             4);
    QVERIFY(first.err.endsWith("Conversions are done!\n"));
    QVERIFY(!first.err.contains('\r'));
    QVERIFY(!first.err.contains("Stream mapping")); // ffmpeg's own text goes to the log only
    const QByteArray logText = TestMedia::contents(log);
    QCOMPARE(logText.count("Stream mapping"), 4);
    QCOMPARE(logText.count(QByteArray(47, '-')), 4);

    const CliResult second = runCli(arguments);

    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.err.count("] skipped: "), 4);
    QVERIFY(second.err.contains("4 skipped (output exists)"));
    QCOMPARE(outputs(folder.path()), expected);
    QVERIFY(!QFileInfo::exists(folder.filePath("pwned")));
}

// On a terminal (a pseudo-terminal from script(1)) one status line is redrawn with "\r" and
// cleared before each finished job's line.
void CliTest::terminalGetsStatusLineUpdatedInPlace() {
    QTemporaryDir folder;
    QVERIFY(TestMedia::copyClip(folder.filePath("clip.mp4"), {true, 25, 4.0}));
    const QString command = QString("'%1' --lq '%2'").arg(Cli, folder.filePath("clip.mp4"));
    QByteArray terminal;

    QCOMPARE(TestMedia::runProgram("script", {"-qec", command, "/dev/null"}, &terminal), 0);

    QVERIFY2(terminal.contains("\r[1/1] clip.mp4 LQ"), terminal.constData());
    QVERIFY(terminal.contains("\x1b[K"));
    // The percent is the run's, as the window's: it only grows, and is never whole while the
    // job is under way.
    QList<int> percents;
    const QRegularExpression runPercent(R"( - (\d+)% of the run)");
    for (auto match = runPercent.globalMatch(QString::fromUtf8(terminal)); match.hasNext();) {
        percents << match.next().captured(1).toInt();
    }
    QVERIFY2(!percents.isEmpty(), terminal.constData());
    QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
    QVERIFY(percents.last() < 100);
    // The terminal turns each "\n" into "\r\n".
    QVERIFY(terminal.contains("\r\x1b[K[1/1] done: " + folder.filePath("clip_lq.mpg").toUtf8() +
                              "\r\nConversions are done!\r\n"));
}

namespace {

// "mpeg1, dnxhr-lb or prores-proxy": the kind's names as a usage error lists them.
QString namesOf(Reelprep::JobKind kind) {
    QStringList names;
    for (const Reelprep::OutputFormat* format : Reelprep::outputFormatsOf(kind)) {
        names << format->id;
    }
    const QString last = names.takeLast();
    return names.join(", ") + " or " + last;
}

} // namespace

void CliTest::exitStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ffmpegOnPath");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QStringList>("written");

    const QString usage = "\nTry 'reelprep-cli --help' for more information.\n";
    QTest::newRow("unknown option")
        << QStringList{"--fast", "clip.mp4"} << true << 2
        << "reelprep-cli: Unknown option 'fast'." + usage << QStringList{};
    QTest::newRow("unknown HQ format") << QStringList{"--hq=x264", "clip.mp4"} << true << 2
                                       << "reelprep-cli: unknown HQ format \"x264\" (" +
                                              namesOf(Reelprep::JobKind::HQ) + ")" + usage
                                       << QStringList{};
    QTest::newRow("an HQ format asked of LQ") << QStringList{"--lq=ffv1", "clip.mp4"} << true << 2
                                              << "reelprep-cli: unknown LQ format \"ffv1\" (" +
                                                     namesOf(Reelprep::JobKind::LQ) + ")" + usage
                                              << QStringList{};
    QTest::newRow("no path") << QStringList{"--lq"} << true << 2
                             << "reelprep-cli: no PATH given" + usage << QStringList{};
    QTest::newRow("nothing to do") << QStringList{"empty"} << true << 0
                                   << "Nothing to do: no video files in the given paths.\n"
                                   << QStringList{};
    QTest::newRow("missing path, the rest still runs")
        << QStringList{"missing", "clip.mp4"} << true << 1
        << "Not added: \"missing\" does not exist.\n"
        << QStringList{"clip.avi"};
    QTest::newRow("not an MP4")
        << QStringList{"notes.txt"} << true << 1
        << "Not added: \"notes.txt\" is neither a folder nor a video file (.mp4, "
           ".mov, .m4v, .mts, .m2ts, .mxf or .mkv)."
        << QStringList{};
    QTest::newRow("broken MP4 fails, the rest still runs")
        << QStringList{"--hq", "broken.mp4", "clip.mp4"} << true << 1
        << "] FAILED: " << QStringList{"clip_hq.avi"};
    // No log was asked for: the failed job's line above is where its reason is.
    QTest::newRow("failed run without a log points above")
        << QStringList{"--hq", "broken.mp4"} << true << 1
        << "Of 1 jobs: 1 failed. See the lines above for details.\n"
        << QStringList{};
    QTest::newRow("failed run with a log points at it")
        << QStringList{"--hq", "--log", "run.log", "broken.mp4"} << true << 1
        << "Of 1 jobs: 1 failed. See \"run.log\" for details.\n"
        << QStringList{"run.log"};
    QTest::newRow("conversions at once not a number")
        << QStringList{"--jobs", "many", "clip.mp4"} << true << 2
        << "reelprep-cli: --jobs takes a number from 1 up, or auto, not \"many\"" + usage
        << QStringList{};
    QTest::newRow("no conversions at once") << QStringList{"--jobs=0", "clip.mp4"} << true << 2
                                            << "--jobs takes a number from 1 up" << QStringList{};
    QTest::newRow("segments not a count")
        << QStringList{"--segments", "0", "clip.mp4"} << true << 2
        << "reelprep-cli: --segments takes a number from 1 up, auto or off, not \"0\"" + usage
        << QStringList{};
    QTest::newRow("HQ in segments") << QStringList{"--hq=ffv1", "--segments", "3", "clip.mp4"}
                                    << true << 0 << "" << QStringList{"clip_hq.mkv"};
    QTest::newRow("stall time below zero")
        << QStringList{"--stall-timeout", "-1", "clip.mp4"} << true << 2
        << "reelprep-cli: --stall-timeout takes seconds from 0 up, not \"-1\"" + usage
        << QStringList{};
    QTest::newRow("one conversion per core")
        << QStringList{"-j", "auto", "--copy", "--hq", "--lq", "clip.mp4"} << true << 0
        << "Conversions are done!" << QStringList{"clip.avi", "clip_hq.avi", "clip_lq.mpg"};
    QTest::newRow("output folder that cannot be made")
        << QStringList{"--output-dir", "notes.txt/out", "clip.mp4"} << true << 1
        << "reelprep-cli: The output folder \"" << QStringList{};
    QTest::newRow("unknown editor")
        << QStringList{"--for=avid", "clip.mp4"} << true << 2
        << "reelprep-cli: --for takes resolve, kdenlive, shotcut, prores, archive, not \"avid\"" +
               usage
        << QStringList{};
    QTest::newRow("unknown LQ naming")
        << QStringList{"--lq-name=proxy", "clip.mp4"} << true << 2
        << "reelprep-cli: --lq-name takes lq or clip, not \"proxy\"" + usage << QStringList{};
    QTest::newRow("LQ sub-folder outside the folder")
        << QStringList{"--lq", "--lq-subdir=../up", "clip.mp4"} << true << 2
        << "reelprep-cli: The LQ sub-folder name" << QStringList{};
    QTest::newRow("LUT that cannot be read: nothing made")
        << QStringList{"--hq", "--lq", "--lq-subdir", "--lq-lut=look.cube", "clip.mp4"} << true << 2
        << "reelprep-cli: --lq-lut: the LUT \"look.cube\" does not exist" + usage << QStringList{};
    QTest::newRow("LUT that is not a .cube")
        << QStringList{"--lq", "--lq-lut", "notes.txt", "clip.mp4"} << true << 2
        << "reelprep-cli: --lq-lut: the LUT \"notes.txt\" is not a .cube file" + usage
        << QStringList{};
    QTest::newRow("LUT without LQ files")
        << QStringList{"--hq", "--lq-lut=blue.cube", "clip.mp4"} << true << 2
        << "reelprep-cli: --lq-lut goes with --lq" + usage << QStringList{};
    QTest::newRow("LUT for the proxy")
        << QStringList{"--hq", "--lq=prores-proxy", "--lq-lut=blue.cube", "clip.mp4"} << true << 0
        << "Conversions are done!" << QStringList{"clip_hq.avi", "clip_lq.mov"};
    QTest::newRow("format names of no kind")
        << QStringList{"--list-formats=proxy"} << true << 2
        << "reelprep-cli: --list-formats takes copy, hq or lq, not \"proxy\"" + usage
        << QStringList{};
    QTest::newRow("verify of no kind")
        << QStringList{"--verify=all", "clip.mp4"} << true << 2
        << "reelprep-cli: --verify takes frames, not \"all\"" + usage << QStringList{};
    QTest::newRow("hashes kept of no verify")
        << QStringList{"--keep-hashes", "clip.mp4"} << true << 2
        << "reelprep-cli: --keep-hashes goes with --verify=frames" + usage << QStringList{};
    QTest::newRow("every frame verified, hashes kept")
        << QStringList{"--hq=ffv1", "--verify=frames", "--keep-hashes", "clip.mp4"} << true << 0
        << "Conversions are done!" << QStringList{"clip_hq.mkv", "clip_hq.mkv.framemd5"};
    QTest::newRow("no ffmpeg") << QStringList{"clip.mp4"} << false << 1
                               << "Conversions could not run: ffmpeg could not be started"
                               << QStringList{};
}

void CliTest::exitStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, ffmpegOnPath);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QFETCH(QStringList, written);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir("empty"));
    QVERIFY(TestMedia::copyClip(folder.filePath("clip.mp4")));
    QVERIFY(TestMedia::writeFile(folder.filePath("broken.mp4"), "not a video"));
    QVERIFY(TestMedia::writeFile(folder.filePath("notes.txt"), "notes"));
    QVERIFY(TestMedia::writeFile(folder.filePath("blue.cube"), TestMedia::blueLut()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!ffmpegOnPath) {
        environment.insert("PATH", folder.filePath("empty"));
    }
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(Cli, arguments);

    const CliResult result = finish(process);

    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(says), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    written << "notes.txt"
            << "blue.cube";
    written.sort();
    QCOMPARE(outputs(folder.path()), written);
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

void CliTest::tellsWhyPathsAndEntriesAreLeftOut_data() {
    QTest::addColumn<QString>("paths"); // shell words; \351 is the Latin-1 "é"
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("says"); // lines; FOLDER stands for the folder's path
    QTest::addColumn<QStringList>("written");

    const QString notUtf8 = "its name is not UTF-8, so it cannot be handed on unchanged; rename "
                            "it (convmv -f latin1 -t utf8 --notest).\n";
    QTest::newRow("a FIFO given")
        << "pipe.mp4 clip.mp4" << 1
        << QStringList{"Not added: \"pipe.mp4\" is a FIFO (a named pipe), not a file.\n"}
        << QStringList{"clip.avi"};
    QTest::newRow("a link that leads nowhere given")
        << "gone.mp4" << 1
        << QStringList{"Not added: \"gone.mp4\" is a link that leads nowhere "
                       "(\"FOLDER/moved.mp4\" does not exist).\n"}
        << QStringList{};
    QTest::newRow("a name not UTF-8 given")
        << R"sh("$(printf 'caf\351.mp4')" clip.mp4)sh" << 1
        << QStringList{QString("Not added: \"caf\uFFFD.mp4\": ") + notUtf8}
        << QStringList{"clip.avi"};
    QTest::newRow("a folder not UTF-8 on the way")
        << R"sh("$(printf 'd\351')/clip.mp4")sh" << 1
        << QStringList{QString("Not added: \"d\uFFFD/clip.mp4\": the name of \"FOLDER/d\uFFFD\" on "
                               "its way is not UTF-8, so it cannot be handed on unchanged")}
        << QStringList{};
    QTest::newRow("a missing name not UTF-8 given")
        << R"sh("$(printf 'gone\351.mp4')")sh" << 1
        << QStringList{QString("Not added: \"gone\uFFFD.mp4\" does not exist.\n")} << QStringList{};
    // Listed, each is said as the same path given is, and the clips beside it are converted.
    QTest::newRow("the same in a folder")
        << "card" << 0
        << QStringList{QString("Skipped \"FOLDER/card/caf\uFFFD.mp4\": ") + notUtf8,
                       "Skipped \"FOLDER/card/gone.mp4\": it is a link that leads nowhere "
                       "(\"FOLDER/card/moved.mp4\" does not exist).\n",
                       "Skipped \"FOLDER/card/loop.mp4\": it is a link that leads in a circle.\n",
                       "Skipped \"FOLDER/card/pipe.mp4\": it is a FIFO (a named pipe), not a "
                       "file.\n"}
        << QStringList{"card/clip.avi"};
}

// Names that are not UTF-8 given through the shell, as a user's shell hands them over. A FIFO
// opened by anything would wait for a writer: the run would not end before finish() gives up.
void CliTest::tellsWhyPathsAndEntriesAreLeftOut() {
    QFETCH(QString, paths);
    QFETCH(int, exitCode);
    QFETCH(QStringList, says);
    QFETCH(QStringList, written);
    QTemporaryDir folder;
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto remove = qScopeGuard([&] { TestMedia::runProgram("rm", {"-rf", folder.path()}); });
    for (const QString& place : {folder.path(), folder.filePath("card")}) {
        QVERIFY(QDir().mkpath(place));
        QVERIFY(TestMedia::copyClip(place + "/clip.mp4"));
        const QByteArray at = QFile::encodeName(place) + '/';
        QCOMPARE(::mkfifo(at + "pipe.mp4", 0600), 0);
        QCOMPARE(::symlink("moved.mp4", at + "gone.mp4"), 0);
        QCOMPARE(::symlink("loop.mp4", at + "loop.mp4"), 0);
    }
    const QByteArray top = QFile::encodeName(folder.path()) + '/';
    QCOMPARE(::mkdir(top + "d\xe9", 0700), 0);
    for (const QByteArray& latin1 :
         {top + "caf\xe9.mp4", top + "card/caf\xe9.mp4", top + "d\xe9/clip.mp4"}) {
        QVERIFY(QFile::copy(folder.filePath("clip.mp4"), folder.filePath("latin1")));
        QCOMPARE(::rename(top + "latin1", latin1), 0);
    }
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start("sh", {"-c", "exec \"$0\" --log run.log " + paths, Cli});

    const CliResult result = finish(process);

    QCOMPARE(result.exitCode, exitCode);
    // A run's log holds the same lines; with nothing to run there is no log.
    const QString log = QString::fromUtf8(TestMedia::contents(folder.filePath("run.log")));
    for (QString& line : says) {
        line.replace("FOLDER", folder.path());
        QVERIFY2(result.err.contains(line), qPrintable(result.err));
        QCOMPARE(log.contains(line), !written.isEmpty());
    }
    if (!written.isEmpty()) {
        written << "run.log";
    }
    written.sort();
    QCOMPARE(outputs(folder.path()), written);
}

void CliTest::signalStopsRunAndExits130_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("conversionsAtOnce");
    QTest::newRow("SIGINT") << int(SIGINT) << 1;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
    QTest::newRow("SIGTERM, two conversions at once") << int(SIGTERM) << 2;
}

void CliTest::signalStopsRunAndExits130() {
    QFETCH(int, signalNumber);
    QFETCH(int, conversionsAtOnce);
    QTemporaryDir folder;
    // At 1 fps the LQ job converts to 25 fps: seconds of real work, then a second job, or two
    // such jobs at once.
    QVERIFY(TestMedia::copyClip(folder.filePath("slow.mp4"), {false, 1, 600.0}));
    const QString second = conversionsAtOnce > 1 ? "slow2.mp4" : "tail.mp4";
    QVERIFY(TestMedia::copyClip(folder.filePath(second), conversionsAtOnce > 1
                                                             ? TestMedia::ClipSpec{false, 1, 600.0}
                                                             : TestMedia::ClipSpec{}));
    const QString log = folder.filePath("run.log");
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(Cli, {"--lq", "--jobs", QString::number(conversionsAtOnce), "--log", log,
                        folder.filePath("slow.mp4"), folder.filePath(second)});
    // ffmpeg is converting once its progress lines reach the log, and every one under way has
    // its partial file.
    QTRY_VERIFY_WITH_TIMEOUT(TestMedia::contents(log).contains("frame="), 2 * Minutes);
    QTRY_COMPARE_WITH_TIMEOUT(TestMedia::partialFiles(folder.path()).size(), conversionsAtOnce,
                              Minutes);

    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    const CliResult result = finish(process);

    QCOMPARE(result.exitCode, 130);
    QVERIFY2(result.err.contains("[1/2] stopped: "), qPrintable(result.err));
    QCOMPARE(result.err.contains("[2/2] stopped: "), conversionsAtOnce > 1);
    QVERIFY(result.err.contains("Conversions were stopped after 0 of 2 jobs."));
    QCOMPARE(outputs(folder.path()), QStringList{"run.log"});
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(processesMentioning(folder.path()).isEmpty(), Minutes);
}

namespace {

// Lists the jobs for the hostile names, as --list-jobs prints them for `options`.
QStringList listJobs(const QString& folder, const QStringList& options) {
    const CliResult listed = runCli(QStringList{"--list-jobs"} + options + QStringList{folder});
    if (listed.exitCode != 0 || !listed.err.isEmpty()) {
        qWarning().noquote() << "--list-jobs:" << listed.exitCode << listed.err;
        return {};
    }
    QStringList lines = listed.out.split('\n');
    if (lines.takeLast() != QString()) {
        return {};
    }
    return lines;
}

QProcess* startLine(const QString& line, QObject* parent) {
    auto* process = new QProcess(parent);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start("sh", {"-c", line});
    return process;
}

} // namespace

void CliTest::jobListLinesRunEachJobAlone_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("jobsPerLine");
    const QStringList options = {"--hq", "--lq", "--hq-subdir", "--no-audio"};
    QTest::newRow("one line per job") << options << 1;
    // One ffmpeg per line writes both of its file's outputs.
    QTest::newRow("decode once: one line per file") << options + QStringList{"--decode-once"} << 2;
}

void CliTest::jobListLinesRunEachJobAlone() {
    QFETCH(QStringList, options);
    QFETCH(int, jobsPerLine);
    QTemporaryDir folder;
    for (const QString& name : HostileNames) {
        QVERIFY(TestMedia::copyClip(folder.filePath(name)));
    }
    const QStringList lines = listJobs(folder.path(), options);
    QCOMPARE(lines.size(), 6 / jobsPerLine);
    QCOMPARE(outputs(folder.path()), QStringList{}); // listed, not run: nothing made
    QVERIFY(!QFileInfo::exists(folder.filePath("AVI_HQ")));

    // Backwards, each on its own: every line stands alone.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.setWorkingDirectory(QDir::tempPath());
        process.start("sh", {"-c", lines.at(i)});
        const CliResult result = finish(process);
        QVERIFY2(result.exitCode == 0, qPrintable(lines.at(i) + "\n" + result.err));
        // A file's outputs written together are each done as soon as each is on the disk.
        const QRegularExpression doneFirst(
            QStringLiteral("^\\[[1-9]/%1\\] done: ").arg(jobsPerLine));
        QVERIFY2(result.err.contains(doneFirst), qPrintable(result.err));
        QCOMPARE(result.err.count("] done: "), jobsPerLine);
    }

    const QStringList expected = {
        "-r --overwrite_lq.mpg",
        "AVI_HQ/-r --overwrite_hq.avi",
        "AVI_HQ/it's \"$(touch pwned)\" `id` \\ x_hq.avi",
        "AVI_HQ/two\nlines_HQ.AVI",
        "it's \"$(touch pwned)\" `id` \\ x_lq.mpg",
        "two\nlines_LQ.MPG",
    };
    QCOMPARE(outputs(folder.path()), expected);
    for (const QString& output : expected) {
        QVERIFY(!TestMedia::videoStream(folder.filePath(output)).isEmpty());
        QVERIFY(TestMedia::audioStream(folder.filePath(output)).isEmpty()); // --no-audio kept
    }
    QVERIFY(!QFileInfo::exists(QDir::temp().filePath("pwned")));
}

// Two hosts taking the same line: one converts it, the other finds the output there or being
// written and leaves it; both succeed, each output is converted once, one file stands, nothing
// else is left behind. Several rounds, since the two may meet at any moment of the job.
void CliTest::sameJobLineTwiceAtOnceGivesOneOutput() {
    QTemporaryDir folder;
    QVERIFY(TestMedia::copyClip(folder.filePath("clip.mp4"), {true, 25, 2.0}));
    const QStringList lines = listJobs(folder.path(), {"--copy", "--hq", "--lq"});
    QCOMPARE(lines.size(), 3);

    for (int round = 0; round < 3; ++round) {
        for (const QString& output : outputs(folder.path())) {
            QVERIFY(QFile::remove(folder.filePath(output)));
        }
        QObject owner;
        QList<QProcess*> processes;
        for (const QString& line : lines) {
            processes << startLine(line, &owner) << startLine(line, &owner);
        }
        qsizetype done = 0;
        QString said;
        for (QProcess* process : std::as_const(processes)) {
            const CliResult result = finish(*process);
            QVERIFY2(result.exitCode == 0, qPrintable(result.err));
            done += result.err.count("] done: ");
            said += result.err;
        }
        QCOMPARE(outputs(folder.path()), (QStringList{"clip.avi", "clip_hq.avi", "clip_lq.mpg"}));
        QVERIFY2(done == 3, qPrintable(said));
        QVERIFY2(!said.contains("copy removed"), qPrintable(said)); // converted twice
        QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
        for (const QString& output : outputs(folder.path())) {
            QVERIFY(!TestMedia::audioStream(folder.filePath(output)).isEmpty());
        }
    }
}

// A file named AVI_HQ stands where the HQ folder would go: the HQ job cannot run anywhere.
void CliTest::jobListLeavesOutJobsThatCannotRun() {
    QTemporaryDir folder;
    QVERIFY(TestMedia::copyClip(folder.filePath("clip.mp4")));
    QVERIFY(TestMedia::writeFile(folder.filePath("AVI_HQ"), "in the way"));

    const CliResult listed =
        runCli({"--list-jobs", "--hq", "--hq-subdir", "--lq", folder.filePath("clip.mp4")});

    QCOMPARE(listed.exitCode, 1);
    QCOMPARE(listed.out.count('\n'), 1);
    QVERIFY(listed.out.contains(" --lq=mpeg1 -- "));
    QVERIFY2(listed.err.startsWith("Left out: " + folder.filePath("AVI_HQ/clip_hq.avi") +
                                   ": cannot create folder"),
             qPrintable(listed.err));
}

// A card stays as it was: its tree is rebuilt under the output folder, proxies named as their
// clips in the LQ sub-folder, and a job list made with the same options writes the same files.
void CliTest::outputFolderLeavesTheCardAsItIs() {
    QTemporaryDir folder;
    const QString card = folder.filePath("media/CARD1");
    QVERIFY(QDir().mkpath(card + "/DCIM/100MEDIA"));
    QVERIFY(TestMedia::copyClip(card + "/DCIM/100MEDIA/C0001.MP4"));
    QVERIFY(TestMedia::copyClip(folder.filePath("loose.mp4")));
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther;
    for (const char* sub : {"", "/DCIM", "/DCIM/100MEDIA"}) {
        QVERIFY(QFile::setPermissions(card + sub, readOnly));
    }
    const QStringList options = {"--recursive", "--hq", "--lq=dnxhr-lb", "--lq-name=clip",
                                 "--lq-subdir=Proxy"};
    const QStringList expected = {"CARD1/DCIM/100MEDIA/C0001.AVI",
                                  "CARD1/DCIM/100MEDIA/C0001_HQ.AVI",
                                  "CARD1/DCIM/100MEDIA/Proxy/C0001.MOV",
                                  "Proxy/loose.mov",
                                  "loose.avi",
                                  "loose_hq.avi"};

    const QString out = folder.filePath("out");
    const CliResult run = runCli(
        options + QStringList{"--copy", "--output-dir", out, card, folder.filePath("loose.mp4")});

    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(outputs(out), expected);
    QCOMPARE(outputs(card), QStringList{});
    QVERIFY(!TestMedia::videoStream(out + "/Proxy/loose.mov").isEmpty());

    const QString listedOut = folder.filePath("listed/deep");
    const CliResult listed =
        runCli(options + QStringList{"--copy", "--list-jobs", "--output-dir", listedOut, card,
                                     folder.filePath("loose.mp4")});
    QCOMPARE(listed.exitCode, 0);
    QVERIFY(!QFileInfo::exists(folder.filePath("listed"))); // printing makes no folder
    for (const QString& line : listed.out.split('\n', Qt::SkipEmptyParts)) {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.start("sh", {"-c", line});
        QVERIFY2(finish(process).exitCode == 0, qPrintable(line));
    }
    QCOMPARE(outputs(listedOut), expected);
    for (const char* sub : {"", "/DCIM", "/DCIM/100MEDIA"}) {
        QFile::setPermissions(card + sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }
}

void CliTest::cardRootGivesOneJobPerRecording_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("outputs");
    QTest::newRow("joined") << QStringList{}
                            << QStringList{"CARD/DCIM/100GOPRO/GX010042.AVI",
                                           "CARD/PRIVATE/M4ROOT/CLIP/C0001.AVI"};
    QTest::newRow("--no-join") << QStringList{"--no-join"}
                               << QStringList{"CARD/DCIM/100GOPRO/GX010042.AVI",
                                              "CARD/DCIM/100GOPRO/GX020042.AVI",
                                              "CARD/PRIVATE/M4ROOT/CLIP/C0001.AVI"};
}

// A card's root without --recursive: its clips from where the cameras keep them, never the
// camera's proxies, the outputs in the card's folders; a recording's parts named in its line.
void CliTest::cardRootGivesOneJobPerRecording() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, outputs);
    QTemporaryDir folder;
    const QString card = folder.filePath("CARD");
    for (const char* clip :
         {"/DCIM/100GOPRO/GX010042.MP4", "/DCIM/100GOPRO/GX020042.MP4",
          "/DCIM/100GOPRO/GL010042.LRV", "/DCIM/100GOPRO/GL020042.LRV",
          "/PRIVATE/M4ROOT/CLIP/C0001.MP4", "/PRIVATE/M4ROOT/SUB/C0001S03.MP4"}) {
        QVERIFY(QDir().mkpath(QFileInfo(card + clip).path()));
        QVERIFY(TestMedia::copyClip(card + clip));
    }

    const CliResult listed = runCli(options + QStringList{"--list-jobs", card});
    QCOMPARE(listed.exitCode, 0);
    const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), outputs.size());
    const QString parts =
        " -- " + card + "/DCIM/100GOPRO/GX010042.MP4 " + card + "/DCIM/100GOPRO/GX020042.MP4";
    QCOMPARE(lines.first().endsWith(parts), options.isEmpty());

    const QString out = folder.filePath("out");
    const CliResult run = runCli(options + QStringList{"--output-dir", out, card});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(TestMedia::partialFiles(out), QStringList{});
    QCOMPARE(::outputs(out), outputs);
}

// A GoPro card as the camera wrote it: one recording in three chapters, each with its small
// proxy. From the card's root, the recording gets one copy holding every frame of it and one
// proxy, the camera's own joined without encoding, where Resolve relinks it; nothing is named
// after a later chapter.
void CliTest::cardRecordingIsJoinedWithItsCamerasProxy() {
    QTemporaryDir folder;
    const QString chapters = folder.filePath("CARD/DCIM/100GOPRO/");
    QVERIFY(QDir().mkpath(chapters));
    TestMedia::ClipSpec recording;
    recording.seconds = 6.0;
    recording.keyframeEvery = 25;
    recording.timecode = "01:00:00:00";
    TestMedia::ClipSpec proxy = recording;
    proxy.width = 160;
    proxy.height = 90;
    for (const auto& [shape, name, extension] :
         {std::tuple{recording, QStringLiteral("GX"), QStringLiteral("MP4")},
          std::tuple{proxy, QStringLiteral("GL"), QStringLiteral("LRV")}}) {
        const QString whole = folder.filePath(name + ".mp4");
        QVERIFY(TestMedia::makeClip(whole, shape));
        const QStringList parts =
            TestMedia::splitAt(whole, {2.0, 4.0}, folder.filePath(name + "." + extension), shape);
        QCOMPARE(parts.size(), 3);
        for (qsizetype chapter = 0; chapter < parts.size(); ++chapter) {
            const QString chapterName =
                name + "0" + QString::number(chapter + 1) + "0042." + extension;
            QVERIFY(QFile::rename(parts.at(chapter), chapters + chapterName));
        }
    }
    const QString out = folder.filePath("out");

    const CliResult run = runCli({"--copy=mov", "--lq=camera", "--lq-subdir=Proxy",
                                  "--lq-name=clip", "--output-dir", out, folder.filePath("CARD")});

    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(::outputs(out), (QStringList{"CARD/DCIM/100GOPRO/GX010042_COPY.MOV",
                                          "CARD/DCIM/100GOPRO/Proxy/GX010042.MOV"}));
    const auto frames = [](const QString& path) {
        QByteArray counted;
        TestMedia::runProgram("ffprobe",
                              {"-v", "error", "-count_frames", "-select_streams", "v:0",
                               "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path},
                              &counted);
        return counted.trimmed().toInt();
    };
    const QString copy = out + "/CARD/DCIM/100GOPRO/GX010042_COPY.MOV";
    const QString cameraProxy = out + "/CARD/DCIM/100GOPRO/Proxy/GX010042.MOV";
    QCOMPARE(frames(copy), 150);
    QCOMPARE(frames(cameraProxy), 150);
    QCOMPARE(TestMedia::videoStream(cameraProxy).value("width").toInt(), 160);
    QCOMPARE(TestMedia::videoStream(cameraProxy).value("codec_name").toString(), "h264");
}

// Not a failure: the job is done, and its line says what the output leaves behind.
void CliTest::jobLineTellsWhatTheOutputCannotCarry() {
    QTemporaryDir folder;
    TestMedia::ClipSpec recorder;
    recorder.timecode = "10:00:00:00";
    QVERIFY(TestMedia::copyClip(folder.filePath("clip.mp4"), recorder));

    const CliResult result = runCli({"--hq=huffyuv", folder.filePath("clip.mp4")});

    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.startsWith("[1/1] done: " + folder.filePath("clip_hq.avi") +
                                   " (Note: HuffYUV does not keep this clip's timecode "
                                   "(10:00:00:00; DNxHR, ProRes or FFV1 keep it).)\n"),
             qPrintable(result.err));
}

// A clip taken off a Sony card with its sidecar beside it, given on its own.
void CliTest::readsSonySidecarBesideClipGivenAlone() {
    QTemporaryDir card;
    const QString clips = card.filePath("PRIVATE/M4ROOT/CLIP");
    QVERIFY(QDir().mkpath(clips));
    QVERIFY(TestMedia::copyClip(clips + "/C0001.MP4"));
    QVERIFY(TestMedia::writeFile(clips + "/C0001M01.XML",
                                 R"(<?xml version="1.0" encoding="UTF-8"?>
<NonRealTimeMeta xmlns="urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.20">
  <LtcChangeTable tcFps="25" halfStep="false">
    <LtcChange frameCount="0" value="00000011" status="increment"/>
  </LtcChangeTable>
  <Device manufacturer="Sony" modelName="ZV-E1"/>
  <Lens modelName="FE 28-60mm F4-5.6"/>
  <AcquisitionRecord><Group name="CameraUnitMetadataSet">
    <Item name="CaptureGammaEquation" value="s-log3"/>
  </Group></AcquisitionRecord>
</NonRealTimeMeta>
)"));
    const QString log = card.filePath("run.log");

    const CliResult result = runCli({"--copy=mov", "--log", log, clips + "/C0001.MP4"});

    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.startsWith("[1/1] done: " + clips +
                                   "/C0001_COPY.MOV (Note: The MOV copy does not keep this "
                                   "clip's lens (FE 28-60mm F4-5.6; FFV1 keeps it).)\n"),
             qPrintable(result.err));
    const QJsonObject tags = TestMedia::formatTags(clips + "/C0001_COPY.MOV");
    QCOMPARE(tags.value("make").toString(), QString("Sony"));
    QCOMPARE(tags.value("model").toString(), QString("ZV-E1"));
    QCOMPARE(TestMedia::videoStream(clips + "/C0001_COPY.MOV")
                 .value("tags")
                 .toObject()
                 .value("timecode")
                 .toString(),
             QString("11:00:00:00"));
    QVERIFY(TestMedia::contents(log).contains("Note: this clip is log footage (s-log3, as its "
                                              "camera's sidecar says)"));
}

// A headless server has no display and often no X libraries at all.
void CliTest::loadsNoGuiLibrary() {
    QByteArray libraries;
    QCOMPARE(TestMedia::runProgram("ldd", {Cli}, &libraries), 0);
    QVERIFY(libraries.contains("libQt6Core"));
    for (const char* library : {"libQt6Gui", "libQt6Widgets", "libX11", "libxcb", "libGL"}) {
        QVERIFY2(!libraries.contains(library), library);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    const CliResult version = runCli({"--version"}, environment);
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QString("reelprep-cli 0.2\n"));
}

// What shell completion and scripts read: the names --copy=, --hq= and --lq= take, the default
// first.
void CliTest::listsFormatNamesDefaultFirst_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Reelprep::JobKind>("formatsOf");
    QTest::newRow("copy") << "copy" << Reelprep::JobKind::Plain;
    QTest::newRow("hq") << "hq" << Reelprep::JobKind::HQ;
    QTest::newRow("LQ, any letter case") << "LQ" << Reelprep::JobKind::LQ;
}

void CliTest::listsFormatNamesDefaultFirst() {
    QFETCH(QString, kind);
    QFETCH(Reelprep::JobKind, formatsOf);
    QString names;
    for (const Reelprep::OutputFormat* format : Reelprep::outputFormatsOf(formatsOf)) {
        names += format->id + '\n';
    }
    QVERIFY(names.startsWith(Reelprep::defaultOutputFormat(formatsOf).id + '\n'));

    const CliResult listed = runCli({"--list-formats", kind});

    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out, names);
    QCOMPARE(listed.err, QString());
}

QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
