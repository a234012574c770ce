#include "RunRecorder.h"

#include "ffmpeg/ProgressParser.h"

#include <QTest>
#include <algorithm>

RunRecorder::RunRecorder(Reelprep::JobRunner& runner) {
    QObject::connect(&runner, &Reelprep::JobRunner::logText, &runner,
                     [this](const QString& text) { log += text; });
    QObject::connect(&runner, &Reelprep::JobRunner::jobStarted, &runner,
                     [this](int index) { events << QStringLiteral("started %1").arg(index); });
    QObject::connect(&runner, &Reelprep::JobRunner::jobProgress, &runner,
                     [this](int index, double fraction) {
                         events << QStringLiteral("progress %1 %2")
                                       .arg(index)
                                       .arg(Reelprep::ProgressParser::wholePercent(fraction));
                     });
    QObject::connect(&runner, &Reelprep::JobRunner::jobFinished, &runner,
                     [this](const Reelprep::JobResult& result) {
                         const auto later = std::find_if(
                             results.begin(), results.end(),
                             [&result](const auto& known) { return known.index > result.index; });
                         results.insert(later, result);
                         events << QStringLiteral("finished %1").arg(result.index);
                     });
    QObject::connect(&runner, &Reelprep::JobRunner::runFinished, &runner,
                     [this](const Reelprep::RunSummary& summary) { summaries << summary; });
}

bool RunRecorder::waitForRun(int timeoutMs) {
    return QTest::qWaitFor([this] { return !summaries.isEmpty(); }, timeoutMs);
}

RunRecord runToEnd(const QList<Reelprep::Job>& jobs, const Reelprep::RunSettings& settings) {
    Reelprep::JobRunner runner;
    RunRecorder recorder(runner);
    runner.ExecuteJobsList(jobs, settings);
    RunRecord record;
    record.finished = recorder.waitForRun();
    record.log = recorder.log;
    record.results = recorder.results;
    record.events = recorder.events;
    if (record.finished) {
        record.summary = recorder.summaries.first();
    }
    return record;
}

QString shownCommand(const Reelprep::Job& job, int framesPerSecond) {
    return QString(job.commandLine())
        .replace(QStringLiteral(" -vcodec copy "),
                 QStringLiteral(" -vcodec copy -r %1 ").arg(framesPerSecond));
}
