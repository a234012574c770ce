#include "TeeCopy.h"

#include "DiskReader.h"
#include "Xxh64.h"

#include <QFile>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Reelprep {

namespace {

// Large enough that a disk streams, aligned as O_DIRECT would want; a few of them in flight so
// that the reader runs ahead of a writer that stalls for a moment.
constexpr std::size_t ChunkBytes = std::size_t(16) << 20;
constexpr std::size_t ChunksInFlight = 6;
constexpr std::size_t PageAlignment = 4096;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

struct FreeDeleter {
    void operator()(char* data) const { std::free(data); }
};

// The chunks between the reader and the writers: chunk n lives in slot n % ChunksInFlight,
// and is refilled only when every writer has taken it.
class ChunkRing {
public:
    struct Slot {
        std::unique_ptr<char, FreeDeleter> data;
        std::size_t length = 0;
        int writersLeft = 0;
    };

    explicit ChunkRing(int writers) : m_writers(writers), m_slots(ChunksInFlight) {
        for (Slot& slot : m_slots) {
            slot.data.reset(static_cast<char*>(std::aligned_alloc(PageAlignment, ChunkBytes)));
        }
    }

    bool allocated() const {
        for (const Slot& slot : m_slots) {
            if (!slot.data) {
                return false;
            }
        }
        return true;
    }

    // The reader: the slot chunk `n` is to be read into, once the writers are done with it.
    Slot& slotToFill(std::size_t n) {
        std::unique_lock lock(m_mutex);
        Slot& slot = m_slots[n % ChunksInFlight];
        m_changed.wait(lock, [&] { return slot.writersLeft == 0; });
        return slot;
    }

    // The reader: chunk `n` is there (`ending`: it is the last, possibly empty, or the read
    // failed).
    void publish(std::size_t n, std::size_t length, bool ending, bool failed) {
        {
            std::lock_guard lock(m_mutex);
            m_failed = failed;
            Slot& slot = m_slots[n % ChunksInFlight];
            slot.length = length;
            slot.writersLeft = m_writers;
            m_published = n + 1;
            if (ending) {
                m_ended = n + 1;
            }
        }
        m_changed.notify_all();
    }

    // A writer: chunk `n` once it is there; nullptr after the last.
    const Slot* take(std::size_t n) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_published > n || (m_ended != 0 && m_ended <= n); });
        return m_published > n ? &m_slots[n % ChunksInFlight] : nullptr;
    }

    // A writer is done with chunk `n`.
    void release(std::size_t n) {
        {
            std::lock_guard lock(m_mutex);
            --m_slots[n % ChunksInFlight].writersLeft;
        }
        m_changed.notify_all();
    }

    bool endsAt(std::size_t n) {
        std::lock_guard lock(m_mutex);
        return m_ended == n + 1;
    }

    // Whether the source failed or was stopped; known once the last chunk is taken.
    bool failed() {
        std::lock_guard lock(m_mutex);
        return m_failed;
    }

private:
    const int m_writers;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_published = 0;
    std::size_t m_ended = 0; // the count of chunks once the last is published
    bool m_failed = false;
};

bool writeAll(int descriptor, const char* data, std::size_t length, int& error) {
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            error = written < 0 ? errno : ENOSPC;
            return false;
        }
        data += written;
        length -= std::size_t(written);
    }
    return true;
}

// One target's writer. Each chunk's writeback starts as soon as it is written, and the chunk
// before it is waited for and dropped from the cache: the dirty pages stay few, the final flush
// is short, and the cache is not filled with what is read back from the disk anyway.
class TargetWriter {
public:
    TargetWriter(QString path, const struct timespec& modified)
        : m_path(std::move(path)), m_modified(modified) {}

    void run(ChunkRing& ring) {
        const QByteArray name = QFile::encodeName(m_path);
        constexpr int Flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        m_descriptor = ::open(name.constData(), Flags | O_DIRECT, 0644);
        m_direct = m_descriptor >= 0;
        if (!m_direct) {
            m_descriptor = ::open(name.constData(), Flags, 0644);
        }
        if (m_descriptor < 0) {
            m_error = systemError(errno);
        }
        qint64 offset = 0;
        for (std::size_t n = 0;; ++n) {
            const ChunkRing::Slot* slot = ring.take(n);
            if (slot == nullptr) {
                break;
            }
            // After a failure the chunks are still taken, so that the reader and the other
            // writers go on.
            if (m_error.isEmpty()) {
                writeChunk(*slot, offset);
            }
            offset += qint64(slot->length);
            const bool last = ring.endsAt(n);
            ring.release(n);
            if (last) {
                break;
            }
        }
        finish(!ring.failed());
    }

    // "" when the whole file is on its disk.
    const QString& error() const { return m_error; }

private:
    void writeChunk(const ChunkRing::Slot& slot, qint64 offset) {
        if (m_direct && writeDirect(slot)) {
            return;
        }
        int error = 0;
        const std::size_t done = m_directBytes;
        m_directBytes = 0;
        if (!m_error.isEmpty() ||
            !writeAll(m_descriptor, slot.data.get() + done, slot.length - done, error)) {
            m_error = m_error.isEmpty() ? systemError(error) : m_error;
            return;
        }
        ::sync_file_range(m_descriptor, offset, qint64(slot.length), SYNC_FILE_RANGE_WRITE);
        if (offset > 0) {
            const qint64 before = offset - qint64(ChunkBytes);
            ::sync_file_range(m_descriptor, before, qint64(ChunkBytes),
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER);
            ::posix_fadvise(m_descriptor, before, qint64(ChunkBytes), POSIX_FADV_DONTNEED);
        }
    }

    // Straight to the disk, past the cache: whole aligned blocks with O_DIRECT; false when the
    // rest of the chunk (the file's tail, or all of it where the file system refuses) is to go
    // through the cache, from m_directBytes on.
    bool writeDirect(const ChunkRing::Slot& slot) {
        const std::size_t aligned = slot.length & ~(PageAlignment - 1);
        std::size_t written = 0;
        while (written < aligned) {
            const ssize_t count =
                ::write(m_descriptor, slot.data.get() + written, aligned - written);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && errno == EINVAL) {
                break; // refused, or a short write left the rest unaligned: the cache takes it
            }
            if (count <= 0) {
                m_error = systemError(count < 0 ? errno : ENOSPC);
                return true;
            }
            written += std::size_t(count);
        }
        m_directBytes = written;
        if (written == slot.length) {
            return true;
        }
        const int flags = ::fcntl(m_descriptor, F_GETFL);
        m_direct = false;
        if (flags < 0 || ::fcntl(m_descriptor, F_SETFL, flags & ~O_DIRECT) != 0) {
            m_error = systemError(errno);
            return true;
        }
        return false;
    }

    void finish(bool sourceRead) {
        if (m_descriptor < 0) {
            return;
        }
        if (m_error.isEmpty() && sourceRead) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, m_modified};
            if (::futimens(m_descriptor, times) != 0 || ::fdatasync(m_descriptor) != 0) {
                m_error = systemError(errno);
            }
            ::posix_fadvise(m_descriptor, 0, 0, POSIX_FADV_DONTNEED);
        }
        if (::close(m_descriptor) != 0 && m_error.isEmpty()) {
            m_error = systemError(errno);
        }
    }

    const QString m_path;
    const struct timespec m_modified;
    int m_descriptor = -1;
    bool m_direct = false;
    std::size_t m_directBytes = 0; // of the current chunk, written with O_DIRECT
    QString m_error;
};

// Reads the whole source into the ring, hashing it; false with the reason on a failed read or
// a stop.
bool readInto(ChunkRing& ring, DiskReader& source, const std::atomic_bool& stop,
              TeeCopy::Result& result) {
    Xxh64 hash;
    for (std::size_t n = 0;; ++n) {
        ChunkRing::Slot& slot = ring.slotToFill(n);
        const ssize_t got = source.read(slot.data.get(), ChunkBytes);
        const bool stopped = stop.load();
        const bool failed = got < 0 || stopped;
        const std::size_t length = failed ? 0 : std::size_t(got);
        if (!failed) {
            hash.add(QByteArrayView(slot.data.get(), qsizetype(length)));
            result.size += qint64(length);
        }
        const bool ending = failed || length < ChunkBytes;
        ring.publish(n, length, ending, failed);
        if (ending) {
            result.xxh64 = hash.value();
            result.readError = stopped   ? QStringLiteral("stopped")
                               : got < 0 ? systemError(source.error())
                                         : QString();
            return !failed;
        }
    }
}

QStringList notWritten(qsizetype targets) {
    QStringList errors;
    for (qsizetype i = 0; i < targets; ++i) {
        errors.append(QStringLiteral("not written"));
    }
    return errors;
}

} // namespace

TeeCopy::Result TeeCopy::copy(const QString& source, const QStringList& targets,
                              const std::atomic_bool& stop) {
    Result result;
    DiskReader card(source);
    struct stat status {};
    if (!card.isOpen() || ::fstat(card.descriptor(), &status) != 0) {
        result.readError = systemError(card.isOpen() ? errno : card.error());
        result.writeErrors = notWritten(targets.size());
        return result;
    }
    ChunkRing ring(int(targets.size()));
    if (!ring.allocated()) {
        result.readError = systemError(ENOMEM);
        result.writeErrors = notWritten(targets.size());
        return result;
    }
    std::vector<std::unique_ptr<TargetWriter>> writers;
    std::vector<std::thread> threads;
    writers.reserve(std::size_t(targets.size()));
    threads.reserve(std::size_t(targets.size()));
    for (const QString& target : targets) {
        writers.push_back(std::make_unique<TargetWriter>(target, status.st_mtim));
    }
    for (const auto& writer : writers) {
        threads.emplace_back([&ring, writer = writer.get()] { writer->run(ring); });
    }
    result.read = readInto(ring, card, stop, result);
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const auto& writer : writers) {
        result.writeErrors.append(writer->error());
    }
    return result;
}

} // namespace Reelprep
