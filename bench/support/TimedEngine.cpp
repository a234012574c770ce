/*
 * Fills a local Run from two signal connections while a nested event loop waits, so each call
 * counts from zero although m_runner serves all calls.
 */
#include "TimedEngine.h"

#include <QElapsedTimer>
#include <QEventLoop>

TimedEngine::Run TimedEngine::run(const QList<Reelprep::Job>& jobs,
                                  const Reelprep::RunSettings& settings) {
    Run result;
    QEventLoop loop;
    // Both connections end with the loop.
    QObject::connect(&m_runner, &Reelprep::JobRunner::logText, &loop,
                     [&result](const QString& text) { result.logCharacters += text.size(); });
    QObject::connect(&m_runner, &Reelprep::JobRunner::runFinished, &loop,
                     [&result, &loop](const Reelprep::RunSummary& summary) {
                         result.summary = summary;
                         loop.quit();
                     });

    QElapsedTimer clock;
    clock.start();
    // When ExecuteJobsList returns false the loop is skipped, and the time covers just that call.
    if (m_runner.ExecuteJobsList(jobs, settings)) {
        loop.exec();
    }
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}
