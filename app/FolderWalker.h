#pragma once

#include "FolderListing.h"
#include "InputFile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>

namespace Reelprep {

// Lists folders for the window off its thread, so a large tree or a slow network folder
// never freezes it. Requests are served one at a time in the order given and their results
// come back in that order, as `listed` on the window's thread; a single file given as it is
// keeps its place among them. Window's thread only; destroying it ends the walk under way
// and waits for it.
class FolderWalker : public QObject {
    Q_OBJECT

public:
    explicit FolderWalker(QObject* parent = nullptr);
    ~FolderWalker() override;
    FolderWalker(const FolderWalker&) = delete;
    FolderWalker& operator=(const FolderWalker&) = delete;

    // Lists `folder` as FolderListing does with `options`.
    void addFolder(const QString& folder, const FolderListing::Options& options);
    // `file`, taken as it is (with its camera's proxy and sidecar), after the requests before
    // it.
    void addFile(const QString& file);
    // Forgets every request; the walk under way ends early and its result is dropped.
    void cancelAll();
    bool isBusy() const { return m_walking || !m_waiting.isEmpty(); }

signals:
    // `folder` is empty for a single file; `recordings` are FolderListing's, `problems` its
    // lines for the log.
    void listed(const QString& folder, const QList<InputFile>& recordings,
                const QStringList& problems);

private:
    struct Request {
        QString folder;
        QString file;
        FolderListing::Options options;
    };

    void startNext();
    void onWalked(const std::shared_ptr<std::atomic_bool>& cancelled, const QString& folder,
                  const FolderListing& listing);
    void joinWalk();

    QList<Request> m_waiting;
    std::thread m_walk;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    bool m_walking = false;
};

} // namespace Reelprep
