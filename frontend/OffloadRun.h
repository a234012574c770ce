#pragma once

#include "CardOffload.h"
#include "InputFile.h"

#include <QList>

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace Reelprep {

// A card's offload (CardOffload) for a front end: run on a thread of its own, its progress and
// its end reported as signals in the thread that created it (whose event loop must run), so
// that neither the window nor the command line blocks on the disks. One offload at a time;
// stop() ends it after the file being read. Destroying it stops the offload and waits for it.
class OffloadRun : public QObject {
    Q_OBJECT

public:
    explicit OffloadRun(QObject* parent = nullptr);
    ~OffloadRun() override;
    OffloadRun(const OffloadRun&) = delete;
    OffloadRun& operator=(const OffloadRun&) = delete;

    // False (nothing started) while an offload runs.
    bool start(const CardOffload::Request& request);
    void stop();
    bool inProgress() const { return m_thread.joinable(); }

    // "Offloaded 12 files, 3200.0 MB in 41.0 s (78.0 MB/s), verified on 2 of 2 destinations."
    static QString summary(const CardOffload::Result& result);
    // "Offloading 42% Clips/A001.MOV"
    static QString progressText(const QString& path, qint64 done, qint64 total);
    // The inputs found on `card` as they are in its roll: every path (parts, the camera's
    // proxies, the sidecar) and the added folder moved from the card to `rollFolder`, so that
    // the conversions read the proven copy, never the card. Inputs from elsewhere are kept.
    static QList<InputFile> inputsInRoll(const QList<InputFile>& inputs, const QString& card,
                                         const QString& rollFolder);

signals:
    void progressed(const QString& text);
    void finished(const Reelprep::CardOffload::Result& result);

private:
    void onFinished();

    std::atomic_bool m_stop = false;
    std::thread m_thread;
    CardOffload::Result m_result;
};

} // namespace Reelprep
