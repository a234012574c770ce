#pragma once

#include "InputFile.h"
#include "checks/ClipPreviewWorker.h"

#include <QList>
#include <QObject>
#include <QThread>

namespace Reelprep {

// The front ends' way to what a clip holds and how it looks (ClipPreview): facts from the
// prober and a picture taken by ffmpeg, made on a thread of its own, a bounded number at a
// time, and never waited for. Created and used on one thread (the window's); preview()
// returns at once, and the previews arrive there in batches, in the order they are done.
// cancelAll() drops every preview not yet arrived, and none of them arrives after it.
class ClipPreviews : public QObject {
    Q_OBJECT

public:
    explicit ClipPreviews(ClipPreviewSettings settings, QObject* parent = nullptr);
    // Ends every probe and ffmpeg still busy before returning.
    ~ClipPreviews() override;

    ClipPreviews(const ClipPreviews&) = delete;
    ClipPreviews& operator=(const ClipPreviews&) = delete;

    void preview(const QList<InputFile>& recordings);
    void cancelAll();

    // Where pictures are kept unless told otherwise: reelprep/thumbnails in the user's cache
    // folder ($XDG_CACHE_HOME, else ~/.cache).
    static QString defaultCacheFolder();

signals:
    void previewed(const QList<Reelprep::ClipPreview>& batch);

private:
    void onWorkerPreviewed(const QList<ClipPreview>& batch, int generation);

    ClipPreviewWorker* m_worker; // lives on m_thread
    QThread m_thread;
    int m_generation = 0;
};

} // namespace Reelprep
