#pragma once

#include "Job.h"
#include "LiveProgress.h"
#include "engine/JobRunner.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QTimer>
#include <cstdio>

namespace Reelprep {

// What reelprep-cli tells on standard error while a run goes on. On a terminal: one status
// line updated in place ("[3/12] clip.mp4 HQ - 42% of the run - about 1:05 left": the job under
// way, or the earliest of them and how many more run, "(+1 more running)", then the whole run's
// percent and time left as the window shows them, the time following the clock) above the
// lines of finished jobs; elsewhere only the finished jobs' lines. Quiet
// leaves only failures; verbose adds ffmpeg's messages. Main thread only; writes and flushes
// at once, never waits on anything else.
class StatusPrinter {
public:
    struct Mode {
        bool terminal = false;
        bool quiet = false;
        bool verbose = false;
        // Where the run's log is appended (--log); empty: nowhere.
        QString logFile{};
    };

    StatusPrinter(std::FILE* stream, Mode mode);

    // A line of its own, such as a PATH that was left out; shown even when quiet.
    void problem(const QString& text);
    // A line of its own that quiet leaves out.
    void note(const QString& text);
    // On a terminal only, unless quiet: `text` as the status line, until the next line.
    void status(const QString& text);

    // Shows what `runner` reports of its jobs as it comes, and appends its log text to `log`
    // when that is open; the connections last as long as `context`.
    void follow(const JobRunner& runner, QFile& log, const QObject* context);
    void start(const QList<Job>& jobs, const RunSettings& settings);
    void jobStarted(int index);
    void jobProgress(int index, double fraction);
    void logText(const QString& text);
    void jobFinished(const JobResult& result);
    void runFinished(const RunSummary& summary);

private:
    // Where the end message points for the details of what went wrong: the log file, or the
    // job lines printed above.
    QString detailsPlace() const;
    // "[3/12]"
    QString counter(int index) const;
    QString statusLine() const;
    void showStatus();
    void clearStatus();
    // `text` on a line of its own, the status line taken away first.
    void printLine(const QString& text);
    void write(const QString& text);

    std::FILE* m_stream;
    Mode m_mode;
    QList<Job> m_jobs;
    LiveProgress m_live;
    QTimer m_clockTick;
    bool m_statusShown = false;
};

} // namespace Reelprep
