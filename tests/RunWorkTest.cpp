// How much of a run is done, as every front end shows it: one rule (RunWork) weighing each job
// by its clip's size and its format's cost, fed the runner's reports; the window's bar, its
// text, the title and the launcher, and reelprep-cli's status line, fed the same reports, say
// the same percent, whole only once the last job has ended.
#include "RunWork.h"

#include "JobTable.h"
#include "OutputFormat.h"
#include "RunProgress.h"
#include "StatusPrinter.h"
#include "TestMedia.h"

#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

using namespace Reelprep;

class RunWorkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFrontEndShowsTheRunsShare_data();
    void everyFrontEndShowsTheRunsShare();
    void aJobWeighsItsLengthAndFormat_data();
    void aJobWeighsItsLengthAndFormat();

private:
    QList<Job> jobsOf(const QStringList& names, const JobOptions& options) const;

    QTemporaryDir m_folder;
};

namespace {

constexpr int Steps = RunProgress::StepsPerJob;

// What the runner reports, one word each: "s2" job 2 started, "p2=0.5" its progress, "f2" it
// finished (done), "x2" it was stopped.
struct Report {
    char what;
    int index;
    double fraction;
};

Report parse(const QString& word) {
    const QStringList parts = word.mid(1).split(QLatin1Char('='));
    return {word.at(0).toLatin1(), parts.first().toInt(),
            parts.size() > 1 ? parts.last().toDouble() : 0.0};
}

QString readAll(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    QByteArray bytes;
    char buffer[4096];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
        bytes.append(buffer, qsizetype(read));
    }
    return QString::fromLocal8Bit(bytes);
}

// The status line last drawn ("\r[2/6] ...").
QString lastStatusLine(const QString& terminal) {
    const qsizetype start = terminal.lastIndexOf(QStringLiteral("\r["));
    return start < 0 ? QString() : terminal.mid(start + 1).section(QStringLiteral("\x1b[K"), 0, 0);
}

} // namespace

void RunWorkTest::initTestCase() {
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4", "f.mp4"}) {
        QVERIFY(TestMedia::copyClip(m_folder.filePath(name)));
    }
    QVERIFY(TestMedia::copyClip(m_folder.filePath("long.mp4"), {true, 25, 4.0}));
}

QList<Job> RunWorkTest::jobsOf(const QStringList& names, const JobOptions& options) const {
    QStringList paths;
    for (const QString& name : names) {
        paths << m_folder.filePath(name);
    }
    return CreateArgsList(paths, options);
}

void RunWorkTest::everyFrontEndShowsTheRunsShare_data() {
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<int>("percent");

    // Six copies of one clip: each job is a sixth of the run.
    QTest::newRow("started") << QStringList{"s0"} << 0;
    QTest::newRow("1 of 6 done, the next at its end")
        << QStringList{"s0", "f0", "s1", "p1=1.0"} << 33;
    QTest::newRow("two at once, half way each")
        << QStringList{"s0", "s1", "p0=0.5", "p1=0.5"} << 16;
    QTest::newRow("a stopped job is not done")
        << QStringList{"s0", "x0", "s1", "f1", "s2"} << 16;
    QTest::newRow("the last job at its end is not yet done")
        << QStringList{"s0", "f0", "s1", "f1", "s2", "f2", "s3", "f3", "s4", "f4", "s5", "p5=1.0"}
        << 99;
    QTest::newRow("every job ended")
        << QStringList{"s0", "f0", "s1", "f1", "s2", "f2", "s3", "f3", "s4", "f4", "s5", "f5"}
        << 100;
}

void RunWorkTest::everyFrontEndShowsTheRunsShare() {
    QFETCH(QStringList, reports);
    QFETCH(int, percent);
    const QList<Job> jobs =
        jobsOf({"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4", "f.mp4"}, JobOptions{});
    QCOMPARE(jobs.size(), 6);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Reelprep v0.2"));
    auto* bar = new QProgressBar(&window);
    bar->setValue(0); // as the window's bar starts
    RunProgress progress(&window, bar);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::tmpfile(), &std::fclose);
    StatusPrinter status(stream.get(), {.terminal = true});

    const RunSettings settings;
    progress.start(jobs, settings);
    status.start(jobs, settings);
    for (const QString& word : reports) {
        const Report report = parse(word);
        switch (report.what) {
        case 's':
            progress.jobStarted(report.index);
            status.jobStarted(report.index);
            break;
        case 'p':
            progress.jobProgress(report.index, report.fraction);
            status.jobProgress(report.index, report.fraction);
            break;
        default: {
            const JobResult result{report.index, report.what == 'x' ? JobOutcome::Stopped
                                                                    : JobOutcome::Succeeded};
            progress.jobFinished(result);
            status.jobFinished(result);
        }
        }
    }

    const QString shown = QString::number(percent) + QLatin1Char('%');
    QCOMPARE(bar->maximum(), 6 * Steps);
    QCOMPARE(bar->value() * 100 / bar->maximum(), percent);
    QVERIFY2(bar->text() == shown || bar->text().startsWith(shown + " - "),
             qPrintable(bar->text()));
    QCOMPARE(window.windowTitle(), "Reelprep v0.2 - " + shown);
    QCOMPARE(int(progress.runFraction() * 100 + 1e-9), percent);
    if (percent < 100) { // the status line is drawn while a job runs, as in every row
        const QString line = lastStatusLine(readAll(stream.get()));
        QVERIFY2(line.contains(" - " + shown + " of the run"), qPrintable(line));
    }
}

void RunWorkTest::aJobWeighsItsLengthAndFormat_data() {
    QTest::addColumn<QString>("heavyClip");
    QTest::addColumn<QString>("heavyFormat");
    QTest::addColumn<QString>("lightClip");
    QTest::addColumn<QString>("lightFormat");

    QTest::newRow("HuffYUV over a copy of the same clip") << "a.mp4"
                                                          << "huffyuv"
                                                          << "a.mp4"
                                                          << "avi";
    QTest::newRow("FFV1 over MPEG-1") << "a.mp4"
                                      << "ffv1"
                                      << "a.mp4"
                                      << "mpeg1";
    QTest::newRow("a 4 s clip over a 1 s one") << "long.mp4"
                                               << "avi"
                                               << "a.mp4"
                                               << "avi";
}

// One job of each, then the heavier job done and the lighter one still to come: more than half
// of the run is done.
void RunWorkTest::aJobWeighsItsLengthAndFormat() {
    QFETCH(QString, heavyClip);
    QFETCH(QString, heavyFormat);
    QFETCH(QString, lightClip);
    QFETCH(QString, lightFormat);
    QList<Job> jobs;
    for (const auto& [clip, format] :
         {std::pair{heavyClip, heavyFormat}, {lightClip, lightFormat}}) {
        const OutputFormat* row = findOutputFormat(format);
        QVERIFY(row != nullptr);
        JobOptions options;
        options.generateCopy = row->kind == JobKind::Plain;
        options.generateHQ = row->kind == JobKind::HQ;
        options.generateLQ = row->kind == JobKind::LQ;
        options.formatCopy = options.formatHQ = options.formatLQ = format;
        jobs << jobsOf({clip}, options);
    }
    QCOMPARE(jobs.size(), 2);

    QVERIFY(RunWork::weightOf(jobs.at(0)) > 1.2 * RunWork::weightOf(jobs.at(1)));
    RunWork work(jobs);
    work.jobFinished(0, false);
    QVERIFY2(work.percent() > 50, qPrintable(QString::number(work.percent())));
    QVERIFY(work.percent() < 100);
}

QTEST_MAIN(RunWorkTest)
#include "RunWorkTest.moc"
