// The runner with the real ffmpeg on small generated clips: what each job kind writes, the log
// and the counts, odd file names, existing outputs.
#include "JobTable.h"
#include "OutputKinds.h"
#include "RunRecorder.h"
#include "TestMedia.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Reelprep;

// Registers JobOptions with Qt's metatype system so it can travel as a test data column and come
// back through QFETCH. The macro has to stand at global scope, outside any namespace, which is why
// the type is written with its full name.
Q_DECLARE_METATYPE(Reelprep::JobOptions)

class JobRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void writesEachOutputKind_data();
    void writesEachOutputKind();
    void logsEachJobAndCountsThem();
    void keepsOddFileNamesIntact();
    void skipsExistingOutputUntouched();
};

namespace {

// Takes the options that outputKinds() builds for the three switches, then overwrites noAudio and
// formatHQ. Both are set on every call, so a row that asks for no HQ output still carries
// "huffyuv".
JobOptions kinds(bool copy, bool hq, bool lq, bool noAudio = false,
                 const QString& formatHQ = "huffyuv") {
    JobOptions options = outputKinds(copy, hq, lq);
    options.noAudio = noAudio;
    options.formatHQ = formatHQ;
    return options;
}

} // namespace

// Qt Test runs writesEachOutputKind() once for each row here. An empty pixelFormat means the
// format isn't checked, while an empty audioCodec is a real expectation: the output must have no
// audio stream. A sampleRate of 0 goes with it and turns off the rate check.
void JobRunnerTest::writesEachOutputKind_data() {
    QTest::addColumn<JobOptions>("options");
    QTest::addColumn<bool>("inputHasAudio");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<int>("sampleRate");

    QTest::newRow("plain copies video") << kinds(true, false, false) << true << "h264"
                                        << "yuv420p" << 320 << "pcm_s16le" << 48000;
    QTest::newRow("HQ HuffYUV") << kinds(false, true, false) << true << "huffyuv"
                                << "yuv422p" << 320 << "pcm_s16le" << 48000;
    QTest::newRow("HQ FFVHuff") << kinds(false, true, false, false, "ffvhuff") << true << "ffvhuff"
                                << "" << 320 << "pcm_s16le" << 48000;
    // The LQ rows expect a width of 352 where the copied video keeps 320, so they show that the
    // picture was rescaled as well as re-encoded.
    QTest::newRow("LQ MPEG-1 CIF") << kinds(false, false, true) << true << "mpeg1video"
                                   << "" << 352 << "mp2" << 44100;
    QTest::newRow("plain, no audio") << kinds(true, false, false, true) << true << "h264"
                                     << "" << 320 << "" << 0;
    QTest::newRow("HQ, no audio") << kinds(false, true, false, true) << true << "huffyuv"
                                  << "" << 320 << "" << 0;
    QTest::newRow("LQ, no audio") << kinds(false, false, true, true) << true << "mpeg1video"
                                  << "" << 352 << "" << 0;
    // Here noAudio stays false and the clip itself has no sound: the job must still succeed and
    // write a video-only file.
    QTest::newRow("LQ from a silent input, audio on")
        << kinds(false, false, true) << false << "mpeg1video"
        << "" << 352 << "" << 0;
}

void JobRunnerTest::writesEachOutputKind() {
    QFETCH(JobOptions, options);
    QFETCH(bool, inputHasAudio);
    QFETCH(QString, videoCodec);
    QFETCH(QString, pixelFormat);
    QFETCH(int, width);
    QFETCH(QString, audioCodec);
    QFETCH(int, sampleRate);
    QTemporaryDir folder;
    const QString input = folder.filePath("Clip.MP4");
    QVERIFY(TestMedia::copyClip(input, {inputHasAudio}));

    // Each row switches on a single kind, so jobs.first() below is the output the row describes.
    const QList<Job> jobs = CreateArgsList({input}, options);
    const RunRecord record = runToEnd(jobs);

    QVERIFY(record.finished);
    // The log is passed as the failure message, so ffmpeg's own words show up when a conversion
    // breaks.
    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log));
    const QJsonObject video = TestMedia::videoStream(jobs.first().output);
    QCOMPARE(video.value("codec_name").toString(), videoCodec);
    QCOMPARE(video.value("width").toInt(), width);
    if (!pixelFormat.isEmpty()) {
        QCOMPARE(video.value("pix_fmt").toString(), pixelFormat);
    }
    const QJsonObject audio = TestMedia::audioStream(jobs.first().output);
    // Reading a missing key from a QJsonObject gives an empty string, so this one comparison
    // covers both a wrong codec and a stream that should not be there.
    QCOMPARE(audio.value("codec_name").toString(), audioCodec);
    if (sampleRate != 0) {
        // The rate is stored as a JSON string, and toInt() straight on such a value would give 0,
        // hence the detour through toString().
        QCOMPARE(audio.value("sample_rate").toString().toInt(), sampleRate);
    }
    QVERIFY(TestMedia::partialFiles(folder.path()).isEmpty());
}

// One input with all three kinds on gives three jobs, and the results must come back in job order,
// each under its own index.
void JobRunnerTest::logsEachJobAndCountsThem() {
    QTemporaryDir folder;
    const QString input = folder.filePath("a.mp4");
    QVERIFY(TestMedia::copyClip(input));
    const QList<Job> jobs = CreateArgsList({input}, kinds(true, true, true));

    const RunRecord record = runToEnd(jobs);

    QVERIFY(record.finished);
    QCOMPARE(record.results.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(record.results.at(i).index, i);
        QCOMPARE(record.results.at(i).outcome, JobOutcome::Succeeded);
    }
    QCOMPARE(record.summary.doneJobs(), 3);
    QCOMPARE(record.summary.endMessage(), QString("Conversions are done!"));
    // The newline is part of the separator, so split() removes it along with the 47 dashes. A
    // block that still ends in a newline therefore proves there was an empty line before the
    // dashes.
    const QString separator = "\n" + QString(47, '-');
    QCOMPARE(record.log.count(separator), 3);
    // Three separators cut the log into four pieces: one block per job at 0 to 2, and a last piece
    // that must be empty because nothing follows the final separator.
    const QStringList blocks = record.log.split(separator);
    for (int i = 0; i < 3; ++i) {
        // Each block: the command, ffmpeg's own lines, and an empty line before the separator.
        QVERIFY(
            blocks.at(i).startsWith("\nffmpeg " + shownCommand(jobs.at(i)) + "\nffmpeg version"));
        QVERIFY(blocks.at(i).endsWith("\n"));
        // The command line alone accounts for only a couple of newlines, so the threshold shows
        // that ffmpeg's output reached the log too.
        QVERIFY(blocks.at(i).count('\n') > 16);
    }
    QVERIFY(blocks.last().isEmpty());
}

void JobRunnerTest::keepsOddFileNamesIntact() {
    QTemporaryDir folder;
    // The names mix quotes, a shell substitution, a backslash, non-ASCII letters, a leading dash,
    // a double space and a line break, which would be split or altered if a command were pasted
    // together as text.
    const QStringList names = {R"(say "hi" $(touch x).mp4)", R"(back\slash 'q'.MP4)",
                               "été à Noël 日本.mp4", "-y two  spaces.mp4", "new\nline.mp4"};
    QStringList inputs;
    for (const QString& name : names) {
        inputs << folder.filePath(name);
        QVERIFY(TestMedia::copyClip(inputs.last()));
    }
    const QList<Job> jobs = CreateArgsList(inputs, kinds(true, false, true));

    const RunRecord record = runToEnd(jobs);

    QVERIFY2(record.summary.allSucceeded(), qPrintable(record.log));
    for (const Job& job : jobs) {
        QVERIFY2(!TestMedia::videoStream(job.output).isEmpty(), qPrintable(job.output));
    }
    QVERIFY(!QFileInfo::exists(folder.filePath("x")));
    // Each name accounts for three files, the input plus its copy and LQ outputs, so five names
    // must leave exactly 15. A stray or misnamed file changes the count.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), names.size() * 3);
}

void JobRunnerTest::skipsExistingOutputUntouched() {
    QTemporaryDir folder;
    const QString input = folder.filePath("a.mp4");
    QVERIFY(TestMedia::copyClip(input));
    // The job list is built before the run so that the first job's output path is known and can be
    // occupied in advance.
    const QList<Job> jobs = CreateArgsList({input}, kinds(true, false, true));
    QFile existing(jobs.first().output);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("precious");
    // Closing flushes the text to disk before the runner looks at the path, and lets the same
    // QFile be opened again for reading afterwards.
    existing.close();

    const RunRecord record = runToEnd(jobs);

    QCOMPARE(record.results.at(0).outcome, JobOutcome::Skipped);
    // A skip must not end the run: the second job still converts.
    QCOMPARE(record.results.at(1).outcome, JobOutcome::Succeeded);
    QVERIFY(record.log.contains("SKIPPED: \"" + jobs.first().output + "\" exists"));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("precious"));
    QCOMPARE(record.summary.skipped, 1);
    // A skipped job counts against allSucceeded(), even though nothing failed.
    QVERIFY(!record.summary.allSucceeded());
}

// Creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(JobRunnerTest)
#include "JobRunnerTest.moc"
