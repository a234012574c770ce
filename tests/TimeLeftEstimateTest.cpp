// The time-left estimate, driven by job events at chosen moments of a made-up clock.
#include "TimeLeftEstimate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Reelprep;
using namespace std::chrono_literals;

class TimeLeftEstimateTest : public QObject {
    Q_OBJECT

private slots:
    void followsSteadyJobDownToZero();
    void weighsLaterJobsByTheirKind();
    void weighsLaterJobsByTheirLength();
    void saysNothingWithoutEvidence();
    void learnsOnlyFromConversions();
    void sharesWorkAmongConversionsAtOnce();
    void countsAFilesSharedFfmpegOnce();
    void formatsTimes_data();
    void formatsTimes();
};

namespace {

using Clock = TimeLeftEstimate::Clock;
const Clock::time_point T0{};

Clock::time_point at(double seconds) {
    return T0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

QList<Job> jobsOf(std::initializer_list<JobKind> kinds) {
    QList<Job> jobs;
    for (JobKind kind : kinds) {
        Job job;
        job.kind = kind;
        jobs << job;
    }
    return jobs;
}

JobResult result(int index, JobOutcome outcome = JobOutcome::Succeeded) {
    return JobResult{index, outcome, {}, {}};
}

qint64 secondsLeft(const TimeLeftEstimate& estimate, double now) {
    return estimate.timeLeft(at(now)).value_or(-1s).count();
}

} // namespace

void TimeLeftEstimateTest::followsSteadyJobDownToZero() {
    TimeLeftEstimate estimate(jobsOf({JobKind::HQ}));
    QVERIFY(!estimate.timeLeft(at(0)));
    estimate.jobStarted(0, at(0));

    QList<qint64> seen;
    for (int percent = 10; percent <= 90; percent += 10) {
        const double now = percent / 5.0; // 2 s per 10 %
        estimate.jobProgress(0, percent / 100.0);
        seen << secondsLeft(estimate, now);
    }
    QCOMPARE(seen, (QList<qint64>{18, 16, 14, 12, 10, 8, 6, 4, 2}));
    // A job that stalls is not shown as nearly done: the estimate grows with the clock.
    QVERIFY(secondsLeft(estimate, 30.0) > 2);
    estimate.jobProgress(0, 1.0);
    QCOMPARE(secondsLeft(estimate, 21.0), 0);
    estimate.jobFinished(result(0), at(20.0));
    QCOMPARE(secondsLeft(estimate, 25.0), 0);
}

void TimeLeftEstimateTest::weighsLaterJobsByTheirKind() {
    TimeLeftEstimate estimate(jobsOf({JobKind::Plain, JobKind::HQ, JobKind::Plain, JobKind::HQ}));
    estimate.jobStarted(0, at(0));
    estimate.jobProgress(0, 0.5);
    QVERIFY2(!estimate.timeLeft(at(1)), "no HQ job has run yet, so their length is unknown");
    estimate.jobFinished(result(0), at(2));
    estimate.jobStarted(1, at(2));
    estimate.jobProgress(1, 0.5);
    // Rest of this HQ job 10 s, the plain job 2 s as the last one, the last HQ job 20 s as
    // this one is heading for.
    QCOMPARE(secondsLeft(estimate, 12), 32);
}

// A later clip four times the size of the one converted is expected to take four times as long.
void TimeLeftEstimateTest::weighsLaterJobsByTheirLength() {
    QTemporaryDir folder;
    QList<Job> jobs = jobsOf({JobKind::Plain, JobKind::Plain});
    for (int index = 0; index < 2; ++index) {
        jobs[index].input = folder.filePath(QStringLiteral("clip%1.mp4").arg(index));
        QFile file(jobs.at(index).input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(qsizetype(index + 1) * (index + 1) * 100000, 'x')); // sizes 1 and 4
    }
    TimeLeftEstimate estimate(jobs);
    estimate.jobStarted(0, at(0));
    estimate.jobProgress(0, 1.0);
    estimate.jobFinished(result(0), at(10));

    QCOMPARE(secondsLeft(estimate, 10), 40);
}

void TimeLeftEstimateTest::saysNothingWithoutEvidence() {
    TimeLeftEstimate estimate(jobsOf({JobKind::LQ, JobKind::LQ, JobKind::LQ}));
    estimate.jobStarted(0, at(0));
    QVERIFY2(!estimate.timeLeft(at(1)), "nothing known about LQ jobs yet");
    estimate.jobProgress(0, 1.0);
    estimate.jobFinished(result(0), at(4));
    estimate.jobStarted(1, at(4));
    // Before its first progress report the job is taken to be average ...
    QCOMPARE(secondsLeft(estimate, 5), 3 + 4);
    // ... but a job that never reports has an unknown length: no guess.
    QVERIFY(!estimate.timeLeft(at(8)));
    estimate.jobProgress(1, 0.25);
    QCOMPARE(secondsLeft(estimate, 9), 15 + 4);
}

void TimeLeftEstimateTest::learnsOnlyFromConversions() {
    TimeLeftEstimate estimate(jobsOf({JobKind::HQ, JobKind::HQ, JobKind::HQ}));
    estimate.jobStarted(0, at(0));
    estimate.jobFinished(result(0, JobOutcome::Skipped), at(0));
    estimate.jobStarted(1, at(0));
    estimate.jobProgress(1, 0.3);
    estimate.jobFinished(result(1, JobOutcome::Failed), at(1));
    estimate.jobStarted(2, at(1));
    QVERIFY2(!estimate.timeLeft(at(1.5)), "a skip or a failure says nothing of a conversion");
    estimate.jobProgress(2, 0.5);
    QCOMPARE(secondsLeft(estimate, 11), 10);
}

void TimeLeftEstimateTest::sharesWorkAmongConversionsAtOnce() {
    TimeLeftEstimate estimate(jobsOf({JobKind::HQ, JobKind::Plain, JobKind::HQ, JobKind::HQ}), 2);
    estimate.jobStarted(0, at(0));
    estimate.jobStarted(1, at(0));
    estimate.jobProgress(0, 0.5);
    estimate.jobProgress(1, 0.75);
    // Rests of 10 s and 3.3 s, two HQ jobs to come at the 20 s the running one is heading
    // for: 53 s of work for two conversions at once.
    QCOMPARE(secondsLeft(estimate, 10), 27);
    estimate.jobFinished(result(1), at(10));
    estimate.jobStarted(2, at(10));
    estimate.jobFinished(result(0), at(20));
    estimate.jobStarted(3, at(20));
    estimate.jobProgress(2, 0.5);
    estimate.jobProgress(3, 0.5);
    // Job 2 needs 20 s more, job 3 10 s: the longer one decides, not their mean.
    QCOMPARE(secondsLeft(estimate, 30), 20);
}

// Decode once: a file's three jobs move together in one ffmpeg and count once, now and later.
void TimeLeftEstimateTest::countsAFilesSharedFfmpegOnce() {
    QList<Job> jobs;
    for (const QString& input : {QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}) {
        for (const JobKind kind : {JobKind::Plain, JobKind::HQ, JobKind::LQ}) {
            Job job;
            job.kind = kind;
            job.input = input;
            job.inputIndex = int(input.startsWith('b'));
            jobs << job;
        }
    }
    TimeLeftEstimate estimate(jobs, 1, true);
    for (int index = 0; index < 3; ++index) {
        estimate.jobStarted(index, at(0));
        estimate.jobProgress(index, 0.5);
    }
    // 10 s more for the running file, 20 s for the next: not three times each.
    QCOMPARE(secondsLeft(estimate, 10), 30);
}

void TimeLeftEstimateTest::formatsTimes_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0LL << "0:00";
    QTest::newRow("seconds") << 42LL << "0:42";
    QTest::newRow("minutes") << 725LL << "12:05";
    QTest::newRow("hours") << 3723LL << "1:02:03";
    QTest::newRow("ten hours") << 36000LL << "10:00:00";
}

void TimeLeftEstimateTest::formatsTimes() {
    QFETCH(qint64, seconds);
    QTEST(TimeLeftEstimate::format(std::chrono::seconds(seconds)), "text");
}

QTEST_GUILESS_MAIN(TimeLeftEstimateTest)
#include "TimeLeftEstimateTest.moc"
