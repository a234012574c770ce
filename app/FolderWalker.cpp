#include "FolderWalker.h"

namespace Reelprep {

FolderWalker::FolderWalker(QObject* parent) : QObject(parent) {}

FolderWalker::~FolderWalker() {
    cancelAll();
    joinWalk();
}

void FolderWalker::addFolder(const QString& folder, const FolderListing::Options& options) {
    m_waiting.append({folder, {}, options});
    startNext();
}

void FolderWalker::addFile(const QString& file) {
    m_waiting.append({{}, file, {}});
    startNext();
}

void FolderWalker::cancelAll() {
    m_waiting.clear();
    if (m_cancelled) {
        *m_cancelled = true;
    }
}

// A file needs no walk; it waits only for the requests before it.
void FolderWalker::startNext() {
    while (!m_walking && !m_waiting.isEmpty()) {
        const Request request = m_waiting.takeFirst();
        if (request.folder.isEmpty()) {
            // With the proxy and sidecar its camera wrote beside it: a few stat() calls.
            emit listed({}, FolderListing::recordingsOf({request.file}, request.options), {});
            continue;
        }
        joinWalk();
        m_walking = true;
        m_cancelled = std::make_shared<std::atomic_bool>(false);
        FolderListing::Options options = request.options;
        options.cancelled = [cancelled = m_cancelled] {
            return cancelled->load();
        };
        m_walk = std::thread([this, cancelled = m_cancelled, folder = request.folder, options] {
            const FolderListing listing = FolderListing::list(folder, options);
            // Queued: runs on the window's thread, and never once this object is gone.
            QMetaObject::invokeMethod(
                this, [this, cancelled, folder, listing] { onWalked(cancelled, folder, listing); },
                Qt::QueuedConnection);
        });
    }
}

void FolderWalker::onWalked(const std::shared_ptr<std::atomic_bool>& cancelled,
                            const QString& folder, const FolderListing& listing) {
    joinWalk(); // its last step was to post this
    m_walking = false;
    if (!cancelled->load()) {
        emit listed(folder, listing.recordings(), listing.problems());
    }
    startNext();
}

void FolderWalker::joinWalk() {
    if (m_walk.joinable()) {
        m_walk.join();
    }
}

} // namespace Reelprep
