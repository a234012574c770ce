// The runner's checks around each job, with the real ffmpeg and ffprobe on generated clips:
// damaged and cut-off inputs, existing outputs with and without overwriting, LQ inputs at
// frame rates MPEG-1 cannot carry, a disk too full for one output, a prober that cannot run,
// and what the window is told while a run goes on.
#include "JobTable.h"
#include "OutputKinds.h"
#include "RunDefaults.h"
#include "RunRecorder.h"
#include "TestMedia.h"
#include "engine/JobRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Reelprep;

class CheckedRunTest : public QObject {
    Q_OBJECT

private slots:
    void warnsAboutDamagedInput();
    void failsOutputThatDamageCostFrames();
    void failsCutOffOutputAndRemovesIt();
    void treatsExistingOutput_data();
    void treatsExistingOutput();
    void treatsOutputThatAppearedWhileJobRan_data();
    void treatsOutputThatAppearedWhileJobRan();
    void givesLqAFrameRateMpeg1Carries_data();
    void givesLqAFrameRateMpeg1Carries();
    void refusesJobWhenDiskIsShort();
    void reportsStartAndProgressOfEachJob();
    void runsWithoutFfprobeAndSaysSoOnce();
    void checksWithFfprobeWhenProbeHelperCannotRun_data();
    void checksWithFfprobeWhenProbeHelperCannotRun();
};

void CheckedRunTest::warnsAboutDamagedInput() {
    QTemporaryDir folder;
    const QString input = folder.filePath("damaged.mp4");
    QVERIFY(TestMedia::copyClip(input, {true, 25, 2.0}));
    QVERIFY(TestMedia::damageMiddle(input));
    const QList<Job> jobs = CreateArgsList({input}, outputKinds(false, true, true));

    const RunRecord record = runToEnd(jobs);

    QCOMPARE(record.results.size(), 2);
    for (const JobResult& result : record.results) {
        QCOMPARE(result.outcome, JobOutcome::SucceededWithWarnings);
        QVERIFY2(result.reason.startsWith("ffmpeg reported "), qPrintable(result.reason));
        QVERIFY(!TestMedia::videoStream(jobs.at(result.index).output).isEmpty());
    }
    QVERIFY(record.log.contains("DONE WITH WARNINGS: ffmpeg reported "));
    QCOMPARE(record.summary.succeededWithWarnings, 2);
    QCOMPARE(record.summary.doneJobs(), 2);
    QCOMPARE(record.summary.endMessage(),
             QString("Conversions are done! Of 2 jobs: 2 done with warnings. See the log for "
                     "details."));
}

// Damage across frames: the decoder drops two of them, and the AVI muxer fills their places
// with empty frames, so the index counts them all; ffmpeg's own count tells.
void CheckedRunTest::failsOutputThatDamageCostFrames() {
    QTemporaryDir folder;
    const QString input = folder.filePath("damaged.mp4");
    QVERIFY(TestMedia::copyClip(input, {true, 25, 2.0}));
    QVERIFY(TestMedia::damageFramesInMiddle(input));
    const QList<Job> jobs = CreateArgsList({input}, onlyFormat("huffyuv"));

    const RunRecord record = runToEnd(jobs);

    QCOMPARE(record.results.size(), 1);
    const JobResult& result = record.results.first();
    QCOMPARE(result.outcome, JobOutcome::Failed);
    const QRegularExpression reason(R"(^output check failed: ffmpeg wrote 4[0-8] frames of its )"
                                    R"(picture, but the conversion was to write 50; the output )"
                                    R"(was removed$)");
    QVERIFY2(reason.match(result.reason).hasMatch(), qPrintable(result.reason));
    QVERIFY(!QFileInfo::exists(jobs.first().output));
}

void CheckedRunTest::failsCutOffOutputAndRemovesIt() {
    QTemporaryDir folder;
    const QString input = folder.filePath("cut.mp4");
    QVERIFY(TestMedia::copyClip(input, {true, 25, 4.0, true}));
    QVERIFY(TestMedia::cutOffHalf(input));
    const QList<Job> jobs = CreateArgsList({input}, outputKinds(true, true, false));

    const RunRecord record = runToEnd(jobs);

    QCOMPARE(record.results.size(), 2);
    const QRegularExpression reason(
        R"(^output check failed: it lasts 1\.\d\d s, the input 4\.00 s; the output was removed$)");
    for (const JobResult& result : record.results) {
        QCOMPARE(result.outcome, JobOutcome::Failed);
        QVERIFY2(reason.match(result.reason).hasMatch(), qPrintable(result.reason));
        QVERIFY(!QFileInfo::exists(jobs.at(result.index).output));
    }
    QVERIFY(record.log.contains("FAILED: output check failed: it lasts "));
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
    QCOMPARE(record.summary.failed, 2);
}

void CheckedRunTest::treatsExistingOutput_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("inputCutOff");
    QTest::addColumn<JobOutcome>("outcome");
    QTest::addColumn<bool>("oldFileKept");

    QTest::newRow("kept and skipped") << false << false << JobOutcome::Skipped << true;
    QTest::newRow("replaced by a checked conversion")
        << true << false << JobOutcome::Succeeded << false;
    QTest::newRow("kept when the new one fails its check")
        << true << true << JobOutcome::Failed << true;
}

void CheckedRunTest::treatsExistingOutput() {
    QFETCH(bool, overwrite);
    QFETCH(bool, inputCutOff);
    QFETCH(JobOutcome, outcome);
    QFETCH(bool, oldFileKept);
    QTemporaryDir folder;
    const QString input = folder.filePath("a.mp4");
    QVERIFY(TestMedia::copyClip(input, {true, 25, 4.0, true}));
    if (inputCutOff) {
        QVERIFY(TestMedia::cutOffHalf(input));
    }
    const QList<Job> jobs = CreateArgsList({input}, outputKinds(true, false, false));
    QVERIFY(TestMedia::writeFile(jobs.first().output, "precious"));
    RunSettings settings;
    settings.overwriteExisting = overwrite;

    const RunRecord record = runToEnd(jobs, settings);

    QCOMPARE(record.results.first().outcome, outcome);
    QCOMPARE(TestMedia::contents(jobs.first().output) == "precious", oldFileKept);
    if (!oldFileKept) {
        QCOMPARE(TestMedia::videoStream(jobs.first().output).value("codec_name").toString(),
                 QString("h264"));
    }
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

void CheckedRunTest::treatsOutputThatAppearedWhileJobRan_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("whileFfmpegRuns"); // else while the input is looked at
    QTest::addColumn<JobOutcome>("outcome");
    QTest::addColumn<QString>("logged"); // "%1" stands for the output; empty: nothing to look for

    const QString skipped =
        "SKIPPED: \"%1\" appeared while this job ran, skipped; it was left untouched";
    QTest::newRow("kept, before ffmpeg starts")
        << false << false << JobOutcome::Skipped << skipped + "\n";
    QTest::newRow("kept, while ffmpeg runs")
        << false << true << JobOutcome::Skipped << skipped + " and this job's copy removed\n";
    QTest::newRow("replaced, before ffmpeg starts")
        << true << false << JobOutcome::Succeeded
        << "Note: \"%1\" exists; it is replaced only once the new file is complete and checked.";
    QTest::newRow("replaced, while ffmpeg runs") << true << true << JobOutcome::Succeeded << "";
}

// Another run of the same job (a job list taken by two hosts) finished first. Without
// overwriting, its file stays and the job counts as skipped, and is not converted at all when
// the file came before ffmpeg started; with overwriting, the file is replaced as any other.
void CheckedRunTest::treatsOutputThatAppearedWhileJobRan() {
    QFETCH(bool, overwrite);
    QFETCH(bool, whileFfmpegRuns);
    QFETCH(JobOutcome, outcome);
    QFETCH(QString, logged);
    QTemporaryDir folder;
    const QString input = folder.filePath("slow.mp4");
    // At 1 fps the LQ job converts to 25 fps: 600 s take a few seconds of real work at least.
    QVERIFY(TestMedia::copyClip(input, {false, 1, whileFfmpegRuns ? 600.0 : 10.0}));
    const QList<Job> jobs = CreateArgsList({input}, outputKinds(false, false, true));
    const QString output = jobs.first().output;
    const auto appear = [&output] {
        if (!QFileInfo::exists(output)) {
            TestMedia::writeFile(output, "the other run's output");
        }
    };
    RunSettings settings;
    settings.overwriteExisting = overwrite;
    // Asked once the input has been looked at, just before ffmpeg would start.
    settings.freeBytes = [&](const QString& folder) {
        if (!whileFfmpegRuns) {
            appear();
        }
        return fileSystemFreeBytes(folder);
    };
    JobRunner runner;
    RunRecorder recorder(runner);
    QObject::connect(&runner, &JobRunner::jobProgress, &runner, [&] {
        if (whileFfmpegRuns) {
            appear();
        }
    });

    runner.ExecuteJobsList(jobs, settings);

    QVERIFY(recorder.waitForRun());
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, outcome);
    QVERIFY2(logged.isEmpty() || recorder.log.contains(logged.arg(output)),
             qPrintable(recorder.log));
    QCOMPARE(recorder.log.contains("replaced only once"), overwrite && !whileFfmpegRuns);
    // ffmpeg's banner: it ran.
    QCOMPARE(recorder.log.contains("\nffmpeg version"), overwrite || whileFfmpegRuns);
    QCOMPARE(TestMedia::contents(output) == "the other run's output", !overwrite);
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
    QCOMPARE(recorder.summaries.first().skipped, outcome == JobOutcome::Skipped ? 1 : 0);
}

void CheckedRunTest::givesLqAFrameRateMpeg1Carries_data() {
    QTest::addColumn<int>("inputRate");
    QTest::addColumn<QString>("outputRate");
    QTest::addColumn<QString>("rateOption");

    QTest::newRow("15 fps screen recording") << 15 << "30/1"
                                             << " -r 30";
    QTest::newRow("20 fps") << 20 << "25/1"
                            << " -r 25";
    QTest::newRow("25 fps needs nothing") << 25 << "25/1"
                                          << "";
}

void CheckedRunTest::givesLqAFrameRateMpeg1Carries() {
    QFETCH(int, inputRate);
    QFETCH(QString, outputRate);
    QFETCH(QString, rateOption);
    QTemporaryDir folder;
    const QString input = folder.filePath("screen.mp4");
    QVERIFY(TestMedia::copyClip(input, {true, inputRate, 1.0}));
    const QList<Job> jobs = CreateArgsList({input}, outputKinds(false, false, true));

    const RunRecord record = runToEnd(jobs);

    QCOMPARE(record.results.first().outcome, JobOutcome::Succeeded);
    QCOMPARE(TestMedia::videoStream(jobs.first().output).value("r_frame_rate").toString(),
             outputRate);
    const QString shownLine = QString(jobs.first().commandLine())
                                  .replace(" -s cif -acodec", " -s cif" + rateOption + " -acodec");
    QVERIFY2(record.log.contains("\nffmpeg " + shownLine + "\n"), qPrintable(record.log));
    QCOMPARE(record.log.contains("which MPEG-1 cannot carry"), !rateOption.isEmpty());
}

void CheckedRunTest::refusesJobWhenDiskIsShort() {
    QTemporaryDir folder;
    const QString input = folder.filePath("a.mp4");
    QVERIFY(TestMedia::copyClip(input));
    JobOptions options = outputKinds(true, true, true);
    options.subDirectoryHQ = true;
    const QList<Job> jobs = CreateArgsList({input}, options);
    RunSettings settings;
    QStringList asked;
    // Only the HQ folder's file system is short of space.
    settings.freeBytes = [&asked](const QString& folder) -> qint64 {
        asked << folder;
        return folder.endsWith("AVI_HQ") ? 1000 : 100'000'000'000;
    };

    const RunRecord record = runToEnd(jobs, settings);

    QCOMPARE(record.results.at(0).outcome, JobOutcome::Succeeded);
    QCOMPARE(record.results.at(1).outcome, JobOutcome::Failed);
    QCOMPARE(record.results.at(2).outcome, JobOutcome::Succeeded);
    const QRegularExpression reason(R"(^not enough disk space: needs about \d+ MB, 1\.0 kB free; )"
                                    R"(ffmpeg was not started$)");
    QVERIFY2(reason.match(record.results.at(1).reason).hasMatch(),
             qPrintable(record.results.at(1).reason));
    QVERIFY(record.log.contains("FAILED: not enough disk space"));
    QVERIFY(QDir(folder.filePath("AVI_HQ")).isEmpty());
    QVERIFY(asked.contains(folder.filePath("AVI_HQ")));
}

void CheckedRunTest::reportsStartAndProgressOfEachJob() {
    QTemporaryDir folder;
    const QString input = folder.filePath("a.mp4");
    QVERIFY(TestMedia::copyClip(input));
    const QList<Job> jobs = CreateArgsList({input}, outputKinds(true, true, true));
    QVERIFY(TestMedia::writeFile(jobs.at(0).output, "existing"));

    const RunRecord record = runToEnd(jobs);

    QCOMPARE(record.events.mid(0, 2), (QStringList{"started 0", "finished 0"})); // skipped
    for (int job = 1; job < 3; ++job) {
        const QStringList events =
            record.events.filter(QRegularExpression(QString(" %1( |$)").arg(job)));
        QCOMPARE(events.first(), QString("started %1").arg(job));
        QCOMPARE(events.last(), QString("finished %1").arg(job));
        int previous = -1;
        for (const QString& event : events.mid(1, events.size() - 2)) {
            const int percent = event.section(' ', 2).toInt();
            QVERIFY2(event.startsWith("progress") && percent > previous, qPrintable(event));
            previous = percent;
        }
        QCOMPARE(previous, 100);
    }
}

void CheckedRunTest::runsWithoutFfprobeAndSaysSoOnce() {
    QTemporaryDir folder;
    const QString input = folder.filePath("a.mp4");
    QVERIFY(TestMedia::copyClip(input));
    RunSettings settings;
    settings.ffprobeProgram = folder.filePath("no-such-ffprobe");

    const RunRecord record =
        runToEnd(CreateArgsList({input}, outputKinds(true, true, true)), settings);

    QVERIFY(record.summary.allSucceeded());
    QCOMPARE(record.log.count("ffprobe could not be started"), 1);
}

void CheckedRunTest::checksWithFfprobeWhenProbeHelperCannotRun_data() {
    QTest::addColumn<QByteArray>("helper"); // the stand-in's script
    QTest::addColumn<QString>("why");

    // As the real one does when its libraries are missing.
    QTest::newRow("exits at once")
        << QByteArray("#!/bin/sh\nexit 127\n") << "ended (exit code 127) before its first answer";
    // Found out only once the first output is checked, after ffmpeg's lines.
    QTest::newRow("answers for inputs, crashes on outputs")
        << QByteArray("#!/bin/bash\n"
                      "while IFS= read -r -d '' path; do\n"
                      "  case \"$path\" in *reelprep-partial*) kill -SEGV $$ ;; esac\n"
                      "  printf '%s\\0' \"$path\" | \"$REAL_HELPER\"\n"
                      "done\n")
        << "crashed before its first answer";
}

// A probe helper that cannot run must not have every output called unreadable and removed:
// ffprobe checks them instead, and the log says so once.
void CheckedRunTest::checksWithFfprobeWhenProbeHelperCannotRun() {
    QFETCH(QByteArray, helper);
    QFETCH(QString, why);
    QTemporaryDir folder;
    const QString whole = folder.filePath("whole.mp4");
    const QString cut = folder.filePath("cut.mp4");
    QVERIFY(TestMedia::copyClip(whole, {true, 25, 2.0}));
    QVERIFY(TestMedia::copyClip(cut, {true, 25, 4.0, true}));
    QVERIFY(TestMedia::cutOffHalf(cut));
    const QList<Job> jobs = CreateArgsList({whole, cut}, outputKinds(true, false, false));
    RunSettings settings;
    settings.probeHelperProgram = folder.filePath("reelprep-probe");
    QVERIFY(TestMedia::writeFile(settings.probeHelperProgram, helper));
    QVERIFY(QFile::setPermissions(settings.probeHelperProgram, QFile::ReadOwner | QFile::ExeOwner));
    qputenv("REAL_HELPER", QFile::encodeName(RunDefaults::probeHelper()));

    const RunRecord record = runToEnd(jobs, settings);

    QCOMPARE(record.results.at(0).outcome, JobOutcome::Succeeded);
    QVERIFY(!TestMedia::videoStream(jobs.at(0).output).isEmpty());
    // Checked all the same: the cut-off input's output is too short.
    QVERIFY2(record.results.at(1).reason.startsWith("output check failed: it lasts 1."),
             qPrintable(record.results.at(1).reason));
    const QString note = "\nNote: the probe helper reelprep-probe " + why +
                         "; ffprobe stands in for it in this run.\n";
    QVERIFY2(record.log.contains(note), qPrintable(record.log));
    QCOMPARE(record.log.count("probe helper"), 1);
}

QTEST_GUILESS_MAIN(CheckedRunTest)
#include "CheckedRunTest.moc"
