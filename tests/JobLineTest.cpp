// A job line read back: run by a real sh, its words parsed as reelprep-cli parses its own, give
// the very job it came from, whatever the folder, output folder and sub-folder names hold.
#include "CommandLine.h"
#include "FolderListing.h"
#include "InputSelection.h"
#include "JobListWriter.h"
#include "JobTable.h"
#include "OutputFormat.h"
#include "SubDirectoryName.h"
#include "TestMedia.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <iterator>

using namespace Reelprep;

class JobLineTest : public QObject {
    Q_OBJECT
private slots:
    void lineGivesBackItsJob_data();
    void lineGivesBackItsJob();
};

namespace {

QList<Job> withoutStandingBy(const QList<Job>& jobs) {
    QList<Job> kept;
    std::copy_if(jobs.begin(), jobs.end(), std::back_inserter(kept),
                 [](const Job& job) { return !job.standsBy(); });
    return kept;
}

// What a sh word may do to a careless line: split, end the command, run another, expand.
const QList<std::pair<const char*, QString>> HostileNames = {
    {"spaces", QStringLiteral("Day 1")},
    {"command after ;", QStringLiteral("Day 1;touch PWNED")},
    {"quotes and substitutions", QStringLiteral("it's \"$(touch PWNED)\" `touch PWNED` \\ x")},
    {"glob and variable", QStringLiteral("* $HOME ~ ?")},
    {"leading dash", QStringLiteral("-r --overwrite")},
    {"line break", QStringLiteral("two\nlines")},
    {"line breaks at the end", QStringLiteral("card\n\n")},
    {"pipe and redirection", QStringLiteral("a|touch PWNED>x&")},
    {"not ASCII", QStringLiteral("Café ☕ 日本")},
};

CliOptions parsedOrFail(const QStringList& arguments) {
    const CommandLine::Parsed parsed =
        CommandLine::parse(QStringList{QStringLiteral("reelprep-cli")} + arguments);
    if (parsed.action != CommandLine::Action::Run) {
        qWarning().noquote() << "not a run:" << arguments << parsed.text;
    }
    return parsed.options;
}

// The jobs reelprep-cli builds for its options, as it builds them.
QList<Job> jobsOf(const CliOptions& options) {
    FolderListing::Options listing;
    listing.recursive = options.recursive;
    return CreateArgsList(InputSelection::collect(options.paths, listing).files(),
                          options.jobOptions);
}

// The arguments a job line hands its program: the line run by sh in `folder`, the program a
// script that prints them, each ended by a NUL byte.
QStringList argumentsOf(const QString& line, const QString& folder) {
    QProcess sh;
    sh.setWorkingDirectory(folder);
    sh.setStandardInputFile(QProcess::nullDevice());
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), line});
    if (!sh.waitForFinished() || sh.exitCode() != 0) {
        return {};
    }
    QStringList arguments = QString::fromUtf8(sh.readAllStandardOutput()).split(QChar(0));
    arguments.removeLast();
    return arguments;
}

bool sameJob(const Job& read, const Job& written) {
    return read.kind == written.kind && read.format == written.format &&
           read.input == written.input && read.laterParts == written.laterParts &&
           read.output == written.output && read.arguments == written.arguments &&
           read.setupError.isEmpty();
}

} // namespace

void JobLineTest::lineGivesBackItsJob_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("decodeOnce");
    QTest::addColumn<int>("segments");
    for (const auto& [row, name] : HostileNames) {
        QTest::newRow(row) << name << false << 0;
        QTest::newRow(qPrintable(QStringLiteral("%1, decode once").arg(row))) << name << true << 0;
        QTest::newRow(qPrintable(QStringLiteral("%1, in segments").arg(row))) << name << false << 3;
    }
}

// The name stands for a card's folder, the clip, the output folder, the LQ files' LUT and, where
// a sub-folder may be so named, the HQ and LQ sub-folders.
void JobLineTest::lineGivesBackItsJob() {
    QFETCH(QString, name);
    QFETCH(bool, decodeOnce);
    QFETCH(int, segments);
    QTemporaryDir temporary;
    QDir work(temporary.path());
    const QString card = work.filePath(name + QStringLiteral("/DCIM"));
    QVERIFY(QDir().mkpath(card));
    QVERIFY(TestMedia::writeFile(card + QLatin1Char('/') + name + QStringLiteral(".mp4"), "x"));
    // A recording the camera split: its line names both parts, and gives them back as one.
    const QString chapters = card + QStringLiteral("/100GOPRO/");
    QVERIFY(QDir().mkpath(chapters));
    QVERIFY(TestMedia::writeFile(chapters + QStringLiteral("GX010042.MP4"), "x"));
    QVERIFY(TestMedia::writeFile(chapters + QStringLiteral("GX020042.MP4"), "x"));
    const QString subFolder =
        SubDirectoryName::parse(name).isValid() ? name : QStringLiteral("My HQ");
    const QString program = work.filePath(QStringLiteral("prints its arguments"));
    QVERIFY(TestMedia::writeFile(program, "#!/bin/sh\nprintf '%s\\0' \"$@\"\n"));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    const QString lut = work.filePath(name + QStringLiteral(".cube"));
    QVERIFY(TestMedia::writeFile(lut, TestMedia::blueLut()));

    QStringList arguments = {QStringLiteral("--copy=mov"),
                             QStringLiteral("--hq=dnxhr"),
                             QStringLiteral("--hq-subdir=") + subFolder,
                             QStringLiteral("--lq=prores-proxy"),
                             QStringLiteral("--lq-subdir=") + subFolder + QStringLiteral(" LQ"),
                             QStringLiteral("--lq-name=clip"),
                             QStringLiteral("--lq-lut=") + lut,
                             QStringLiteral("--no-audio"),
                             QStringLiteral("--overwrite"),
                             QStringLiteral("--verify=frames"),
                             QStringLiteral("--keep-hashes"),
                             QStringLiteral("--recursive"),
                             QStringLiteral("--output-dir"),
                             work.filePath(QStringLiteral("out ") + name),
                             QStringLiteral("--"),
                             work.filePath(name)};
    if (decodeOnce) {
        arguments.prepend(QStringLiteral("--decode-once"));
    }
    if (segments > 0) {
        arguments.prepend(QStringLiteral("--segments=%1").arg(segments));
        arguments.prepend(QStringLiteral("--list-jobs"));
    }
    const CliOptions options = parsedOrFail(arguments);
    const QList<Job> jobs = jobsOf(options);
    // Three of each: the recording's, its second part's standing by, and the other clip's. A
    // name with a line break cannot be joined (the concat list is split into lines): its parts
    // are prepared on their own, and get lines of their own.
    const bool joins = !name.contains(QLatin1Char('\n'));
    QCOMPARE(jobs.size(), 9);
    const auto recording = std::find_if(jobs.begin(), jobs.end(), [&](const Job& job) {
        return job.input == chapters + QStringLiteral("GX010042.MP4");
    });
    QVERIFY(recording != jobs.end());
    QCOMPARE(recording->laterParts,
             joins ? QStringList{chapters + QStringLiteral("GX020042.MP4")} : QStringList());
    const QStringList lines = JobListWriter::lines(program, jobs, options);
    // In segments, the HQ (DNxHR) and LQ (ProRes Proxy) jobs get a line per segment, the copy
    // one line.
    const int linesPerFile = decodeOnce ? 1 : (segments > 0 ? 1 + 2 * segments : 3);
    QCOMPARE(lines.size(), linesPerFile * (joins ? 2 : 3));
    // The standing-by jobs have no lines: each line's run makes its own.
    const QList<Job> lined = withoutStandingBy(jobs);

    qsizetype next = 0;
    int segment = 0;
    for (const QString& line : lines) {
        QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
        const QStringList words = argumentsOf(line, work.path());
        QVERIFY2(!words.isEmpty(), qPrintable(line));
        const CliOptions read = parsedOrFail(words);
        QCOMPARE(read.runSettings.decodeOnce, decodeOnce);
        QCOMPARE(read.runSettings.overwriteExisting, true);
        QCOMPARE(read.runSettings.verifyFrames, true);
        QCOMPARE(read.runSettings.keepFrameHashes, true);
        // A segment's line runs its job's segment; the job's last segment ends its lines.
        const RunSettings::SegmentShare share = read.runSettings.segmentShare;
        QCOMPARE(share.isSet(), segments > 0 && lined.at(next).kind != JobKind::Plain);
        for (const Job& rebuilt : withoutStandingBy(jobsOf(read))) {
            QVERIFY2(next < lined.size(), qPrintable(line));
            QVERIFY2(sameJob(rebuilt, lined.at(next)),
                     qPrintable(line + QStringLiteral("\ngives ") + rebuilt.output +
                                QStringLiteral("\nnot ") + lined.at(next).output));
            if (share.isSet()) {
                QCOMPARE(share.count, segments);
                QCOMPARE(share.index, segment++);
            }
            if (!share.isSet() || segment == segments) {
                segment = 0;
                ++next;
            }
        }
    }
    QCOMPARE(next, lined.size());
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("PWNED"))));
}

QTEST_GUILESS_MAIN(JobLineTest)
#include "JobLineTest.moc"
