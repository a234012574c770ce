#pragma once

#include "RollFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Reelprep {

// One destination's proof, on a thread of its own so that it reads back one file while the
// next is being copied: each copy handed to it is read again from its disk (UncachedRead) and
// compared with the card's hash; an equal one is renamed from its partial name to its own name
// (never over a file already there) and its folder flushed, a different or unreadable one is
// removed. Queue from one thread; finish() blocks until every copy is settled.
class CopyVerifier {
public:
    struct Copy {
        QString partialPath;
        QString finalPath;
        RollFile card; // what the card's read gave: the hash, size and time the copy must have
    };

    CopyVerifier();
    ~CopyVerifier();
    CopyVerifier(const CopyVerifier&) = delete;
    CopyVerifier& operator=(const CopyVerifier&) = delete;

    void verify(Copy copy);
    // Waits for the queue to empty and the thread to end.
    void finish();

    // Read after finish(): the files now under their own names, and a sentence per file that
    // is not.
    const QList<RollFile>& verified() const { return m_verified; }
    const QStringList& problems() const { return m_problems; }

private:
    void work();
    void settle(const Copy& copy);

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<Copy> m_queue;
    bool m_finishing = false;
    QList<RollFile> m_verified;
    QStringList m_problems;
    std::thread m_thread;
};

} // namespace Reelprep
