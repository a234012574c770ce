#include "ClipPreviews.h"

#include <QStandardPaths>

namespace Reelprep {

ClipPreviews::ClipPreviews(ClipPreviewSettings settings, QObject* parent)
    : QObject(parent), m_worker(new ClipPreviewWorker(std::move(settings))) {
    m_thread.setObjectName(QStringLiteral("ClipPreviews"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &ClipPreviewWorker::previewed, this, &ClipPreviews::onWorkerPreviewed);
    m_thread.start();
}

ClipPreviews::~ClipPreviews() {
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->cancelAll(-1); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ClipPreviews::preview(const QList<InputFile>& recordings) {
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, recordings] { worker->preview(recordings); });
}

void ClipPreviews::cancelAll() {
    const int generation = ++m_generation;
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, generation] { worker->cancelAll(generation); });
}

QString ClipPreviews::defaultCacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/reelprep/thumbnails");
}

// A batch sent before the last cancelAll() reached the worker is dropped here.
void ClipPreviews::onWorkerPreviewed(const QList<ClipPreview>& batch, int generation) {
    if (generation == m_generation) {
        emit previewed(batch);
    }
}

} // namespace Reelprep
