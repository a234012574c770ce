// Which of a file's jobs its row shows, and how a job's status reads.
#include "JobStatus.h"

#include <QTest>

using namespace Reelprep;
using State = JobStatus::State;

// Checks JobStatus purely as a value: no job is run, and the states are put together by hand or
// through JobStatus::finished().
class JobStatusTest : public QObject {
    Q_OBJECT

private slots:
    void rowShowsMostTellingJob_data();
    void rowShowsMostTellingJob();
    void readsAsTheUserSeesIt_data();
    void readsAsTheUserSeesIt();
};

// Together the rows pin this order, strongest first: Failed, Stopped, DoneWithWarnings, Running,
// and then Skipped and Queued, both ahead of Done. No row decides between Skipped and Queued on
// their own.
void JobStatusTest::rowShowsMostTellingJob_data() {
    QTest::addColumn<QList<State>>("jobs");
    QTest::addColumn<int>("shown"); // which job's status the row shows

    QTest::newRow("one job") << QList<State>{State::Done} << 0;
    QTest::newRow("done only once every job is") << QList<State>{State::Done, State::Queued} << 1;
    QTest::newRow("running over queued") << QList<State>{State::Queued, State::Running} << 1;
    QTest::newRow("running over skipped: still going")
        << QList<State>{State::Skipped, State::Running, State::Queued} << 1;
    QTest::newRow("skipped over done") << QList<State>{State::Done, State::Skipped} << 1;
    QTest::newRow("warnings stay in sight while the next job runs")
        << QList<State>{State::DoneWithWarnings, State::Running} << 0;
    QTest::newRow("stopped over warnings")
        << QList<State>{State::DoneWithWarnings, State::Stopped} << 1;
    QTest::newRow("failed over everything")
        << QList<State>{State::Stopped, State::Failed, State::DoneWithWarnings} << 1;
    // Both states are equal here, so only the position can tell which job was picked.
    QTest::newRow("a tie shows the first") << QList<State>{State::Failed, State::Failed} << 0;
}

void JobStatusTest::rowShowsMostTellingJob() {
    QFETCH(QList<State>, jobs);
    QFETCH(int, shown);
    QList<JobStatus> statuses;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        // The job's position is stored as its reason, which marks each status so the winner can be
        // traced back to its place in the list.
        statuses << JobStatus{jobs.at(i), -1, QString::number(i)};
    }

    const JobStatus worst = JobStatus::worstOf(statuses);

    QCOMPARE(worst.state, jobs.at(shown));
    // For two Failed jobs the state check passes whichever is returned; the reason must be "0",
    // not "1", to prove that the first one won.
    QCOMPARE(worst.reason, QString::number(shown));
}

// Each status has two texts: description() is capitalised and adds the reason after a colon, while
// brief() is lower case and leaves the reason out.
void JobStatusTest::readsAsTheUserSeesIt_data() {
    QTest::addColumn<JobStatus>("status");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("brief");

    // A percentage of -1 stands for unknown progress, so no number may appear in either text.
    QTest::newRow("running, length unknown") << JobStatus{State::Running, -1, {}} << "Running"
                                             << "running";
    QTest::newRow("running with percent") << JobStatus{State::Running, 37, {}} << "Running: 37%"
                                          << "running, 37%";
    QTest::newRow("failed with its reason")
        << JobStatus::finished({0, JobOutcome::Failed, "ffmpeg exited with code 1"})
        << "Failed: ffmpeg exited with code 1"
        << "failed";
    // With an empty reason the description must stop at "Done", without a dangling colon.
    QTest::newRow("done says no more")
        << JobStatus::finished({0, JobOutcome::Succeeded, {}}) << "Done"
        << "done";
    // The bracketed note belongs to the state and appears in both texts; only the file-specific
    // reason is dropped from the brief one.
    QTest::newRow("skipped") << JobStatus::finished({0, JobOutcome::Skipped, "\"a.avi\" exists"})
                             << "Skipped (output exists): \"a.avi\" exists"
                             << "skipped (output exists)";
}

void JobStatusTest::readsAsTheUserSeesIt() {
    QFETCH(JobStatus, status);
    QFETCH(QString, description);
    QFETCH(QString, brief);

    QCOMPARE(status.description(), description);
    QCOMPARE(status.brief(), brief);
}

QTEST_MAIN(JobStatusTest)
#include "JobStatusTest.moc"
