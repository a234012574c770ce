/*
 * Feeds small pieces of text to the classes that shape ffmpeg's output for the log and compares
 * the joined result. LineSplitter cuts chunks into lines, JobLog frames one job's lines with its
 * command and a separator, LogSequencer puts the blocks of jobs running at once into table order,
 * and RunSummary words the closing message. The first three keep state between calls and return
 * only the text that is due, so the tests collect the return values in call order.
 */
#include "Job.h"
#include "engine/RunSummary.h"
#include "ffmpeg/LineSplitter.h"
#include "log/JobLog.h"
#include "log/LogSequencer.h"

#include <QTest>

using namespace Reelprep;

class LogShapingTest : public QObject {
    Q_OBJECT

private slots:
    void splitsLines_data();
    void splitsLines();
    void shapesHeaderBlockAndSeparator();
    void closesShortHeaderBlockOnce();
    void endMessages_data();
    void endMessages();
    void showsBlocksOfJobsAtOnceInTableOrder();
    void leavesOutMiddleOfLongWaitingBlock();
};

void LogShapingTest::splitsLines_data() {
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("LF") << QStringList{"a\nb\n"} << QStringList{"a", "b"};
    // A lone CR ends a line too; ffmpeg uses it to rewrite its progress line in place.
    QTest::newRow("bare CR progress")
        << QStringList{"frame=1\rframe=2\rdone\n"} << QStringList{"frame=1", "frame=2", "done"};
    QTest::newRow("CRLF is one terminator") << QStringList{"a\r\nb\r\n"} << QStringList{"a", "b"};
    // The splitter has to remember across calls that the last chunk ended in CR. Otherwise the LF
    // opening the next chunk would count as a second line end and give an empty line between a and
    // b.
    QTest::newRow("CRLF split across chunks")
        << QStringList{"a\r", "\nb\n"} << QStringList{"a", "b"};
    QTest::newRow("line split across chunks")
        << QStringList{"ab", "c\nd", "e\n"} << QStringList{"abc", "de"};
    // The second CR is not followed by LF, so it ends a line of its own, an empty one.
    QTest::newRow("empty lines kept") << QStringList{"a\n\nb\r\r"} << QStringList{"a", "", "b", ""};
    QTest::newRow("unterminated last line") << QStringList{"a\nlast"} << QStringList{"a", "last"};
    QTest::newRow("nothing") << QStringList{""} << QStringList{};
}

void LogShapingTest::splitsLines() {
    QFETCH(QStringList, chunks);
    LineSplitter splitter;
    QStringList lines;
    for (const QString& chunk : chunks) {
        lines += splitter.feed(chunk);
    }
    // Text after the last line end comes out only here; without this call "last" would be missing.
    lines += splitter.finish();
    QTEST(lines, "lines");
}

void LogShapingTest::shapesHeaderBlockAndSeparator() {
    Job job;
    job.arguments = {"-i", "a.mp4", "-vcodec", "copy", "-an", "a.avi"};
    JobLog log(3);
    QString text = log.begin(job) + log.note("Note: before");
    // Five lines go past the count of 3 given to the constructor. Crossing it must not lose,
    // repeat or mark a line.
    for (const char* line : {"h1", "h2", "h3", "m1", "m2"}) {
        text += log.line(line);
    }
    text += log.note("Note: after");
    text += log.end();
    // Only the joined text is compared, not which call returned which part. A block opens with a
    // line break and ends without one, so the next block's opening break finishes the separator
    // line.
    QCOMPARE(text, QString("\nffmpeg -i \"a.mp4\" -vcodec copy -an \"a.avi\"") +
                       "\nNote: before\nh1\nh2\nh3\nm1\nm2\nNote: after\n\n" + QString(47, '-'));
}

void LogShapingTest::closesShortHeaderBlockOnce() {
    // A single line stays far below the count of 16, so the later note and end() must bring it out
    // themselves, once and in its place.
    JobLog log(16);
    // A job without arguments leaves just "ffmpeg " with its trailing space.
    QString text = log.begin(Job{});
    text += log.line("only line");
    text += log.note("Note: after");
    // The text given to end() gets its own line above the separator; without it, as in the test
    // before, no line is added.
    text += log.end("FAILED: ffmpeg exited with code 1");
    QCOMPARE(text, "\nffmpeg \nonly line\nNote: after\nFAILED: ffmpeg exited with code 1\n\n" +
                       QString(47, '-'));
}

void LogShapingTest::endMessages_data() {
    QTest::addColumn<RunSummary>("summary");
    QTest::addColumn<QString>("message");

    // The values are set by position: jobs, done, failed, skipped, stopped and the reason why
    // nothing could run.
    QTest::newRow("all done") << RunSummary{3, 3, 0, 0, false, {}} << "Conversions are done!";
    QTest::newRow("no jobs") << RunSummary{} << "Conversions are done!";
    QTest::newRow("failures and skips")
        << RunSummary{5, 2, 2, 1, false, {}}
        << "Conversions are done! Of 5 jobs: 2 failed, 1 skipped (output exists). See the log for "
           "details.";
    QTest::newRow("stopped") << RunSummary{4, 1, 0, 0, true, {}}
                             << "Conversions were stopped after 1 of 4 jobs.";
    // The count of jobs reached is done plus failed, 1 + 1 = 2.
    QTest::newRow("stopped after a failure")
        << RunSummary{4, 1, 1, 0, true, {}}
        << "Conversions were stopped after 2 of 4 jobs. Of those: 1 failed.";
    // A reason replaces the whole message: the one failed job is not mentioned.
    QTest::newRow("ffmpeg missing") << RunSummary{2, 0, 1, 0, false, "ffmpeg is missing"}
                                    << "Conversions could not run: ffmpeg is missing";
}

void LogShapingTest::endMessages() {
    QFETCH(RunSummary, summary);
    QTEST(summary.endMessage(), "message");
}

// Three jobs under way at once, their text arriving interleaved.
void LogShapingTest::showsBlocksOfJobsAtOnceInTableOrder() {
    LogSequencer sequencer;
    QString shown;
    // Job 0 comes first in the table, so this text is held back until job 0 is closed.
    shown += sequencer.append(1, "b1 ");
    shown += sequencer.append(0, "a1 ");
    shown += sequencer.append(2, "c1 ");
    shown += sequencer.close(1);
    QCOMPARE(shown, QString("a1 "));
    shown += sequencer.append(0, "a2 ");
    shown += sequencer.close(0);
    shown += sequencer.append(2, "c2 ");
    shown += sequencer.close(2);
    // Although c1 arrived while job 1 was still open, all of job 1 stands ahead of it.
    QCOMPARE(shown, QString("a1 a2 b1 c1 c2 "));
}

void LogShapingTest::leavesOutMiddleOfLongWaitingBlock() {
    constexpr int Lines = 1000;
    LogSequencer sequencer(400);
    // Job 0 stays open, so everything job 1 sends has to wait.
    sequencer.append(0, "first job\n");
    // The lines add up to 8893 characters, far beyond the limit of 400.
    for (int line = 1; line <= Lines; ++line) {
        QCOMPARE(sequencer.append(1, QString("line %1\n").arg(line)), QString());
    }
    sequencer.close(1);

    const QStringList shown = sequencer.close(0).split('\n', Qt::SkipEmptyParts);

    QCOMPARE(shown.first(), QString("line 1"));
    QCOMPARE(shown.last(), QString("line %1").arg(Lines));
    const QStringList notes = shown.filter("left out");
    QCOMPARE(notes.size(), 1);
    // The note's first word is one character followed by the number; mid(1) drops that character.
    const qsizetype leftOut = notes.first().section(' ', 0, 0).mid(1).toLongLong();
    // The lines left out plus those shown, less the note itself, must make 1000.
    QCOMPARE(leftOut + shown.size() - 1, Lines);
    QVERIFY2(shown.join('\n').size() < 400, qPrintable(shown.join('\n')));
    // The lines kept on either side of the note follow on from each other.
    const qsizetype note = shown.indexOf(notes.first());
    QCOMPARE(shown.at(note + 1),
             QString("line %1").arg(shown.at(note - 1).mid(5).toInt() + leftOut + 1));
}

QTEST_GUILESS_MAIN(LogShapingTest)
#include "LogShapingTest.moc"
