#pragma once

#include "DecodeWarnings.h"
#include "FfmpegSettings.h"
#include "InputReadFailure.h"
#include "LastErrorLine.h"
#include "LineSplitter.h"
#include "ProgressParser.h"

#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace Reelprep {

// One ffmpeg process of a run: started with an argument vector, its standard error drained as
// it comes and read line by line (progress, damage, its last error), stopped in steps. Lives on
// the runner's thread and never blocks, but in killAndWait(). Reports through signals: lines
// (in order, whole lines only), progress each time another whole percent is reached, framesMade
// each time the count of frames written grows, and either finished, or failedToStart (then never
// finished) when ffmpeg cannot be started at all. An ffmpeg that stops making progress is
// stopped in the same steps (stalled() tells).
class FfmpegProcess : public QObject {
    Q_OBJECT

public:
    // `settings` must outlive the process.
    explicit FfmpegProcess(const FfmpegSettings& settings, QObject* parent = nullptr);
    ~FfmpegProcess() override;

    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    // Starts settings.ffmpegProgram with -nostdin and `arguments`; ffmpeg gets no standard
    // input.
    void start(const QStringList& arguments);
    // Asks ffmpeg to finish (SIGTERM) and kills it after the settings' grace period.
    void terminate();
    // Kills ffmpeg at once and waits for it; finished comes from within.
    void killAndWait();
    // Ends each of `processes`, listed beforehand (each may leave its owner's list as it
    // ends): terminate(), or with `wait` killAndWait().
    static void endEach(const std::vector<FfmpegProcess*>& processes, bool wait);
    bool isRunning() const { return m_process != nullptr; }

    // What ffmpeg said of damage in its input, or empty (DecodeWarnings).
    QString damageSummary() const { return m_warnings.summary(); }
    // Where in its input this run's own time starts, in seconds (a segment's first frame):
    // the positions its failures name are the input's. 0 unless set, before start().
    void setStartInInput(double seconds) { m_startInInput = seconds; }
    // Why its input could not be read, or empty (InputReadFailure).
    // ffmpeg reads on past a failed read: its picture stops there, its sound may run on.
    QString readFailure() const {
        const std::optional<double> picture = m_progress.pictureSeconds();
        return m_readFailure.reason(inInput(picture ? picture : m_progress.position()),
                                    m_progress.duration());
    }
    // The frames ffmpeg says it wrote of its first output's video, where it said.
    std::optional<qint64> framesWritten() const { return m_progress.frames(); }
    // True once ffmpeg was stopped for making no progress (FfmpegSettings::stallTimeout).
    bool stalled() const { return m_stalled; }
    // Why the run ended as it did, with ffmpeg's own last error where it gave one; a crash
    // names its signal and the position it came at ("ffmpeg crashed (signal 11, segmentation
    // fault) at 1.2 s of 4.0 s").
    QString failureReason(int exitCode, QProcess::ExitStatus exitStatus) const;

signals:
    void lines(const QStringList& lines);
    void progress(double fraction);
    // `frames`: of its first output's video, as framesWritten(); for a run whose position on
    // the input says little of its work (a segment that starts decoding far into the input).
    void framesMade(qint64 frames);
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void failedToStart(const QString& reason);

private:
    void onReadyReadStandardError();
    void readLines(const QStringList& read);
    void showFrames();
    std::optional<double> inInput(std::optional<double> position) const {
        return position ? std::optional(*position + m_startInInput) : std::nullopt;
    }
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void watchForStall();
    void onErrorOccurred(QProcess::ProcessError error);
    void release();

    const FfmpegSettings& m_settings;
    std::unique_ptr<QProcess> m_process;
    LineSplitter m_splitter;
    ProgressParser m_progress;
    DecodeWarnings m_warnings;
    InputReadFailure m_readFailure;
    LastErrorLine m_lastError;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QTimer m_killTimer{this};
    QTimer m_stallTimer{this};
    bool m_stalled = false;
    qint64 m_framesShown = 0;
    double m_startInInput = 0.0;
};

} // namespace Reelprep
