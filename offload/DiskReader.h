#pragma once

#include <QString>
#include <cstddef>
#include <sys/types.h>

namespace Reelprep {

// Reads a file front to back from its disk rather than the page cache: with O_DIRECT into the
// caller's aligned buffers where the file system takes it (no copy through the cache, little
// CPU), else through the cache with the file's pages dropped before and behind the reads. The
// offload's card reads and its reads back of each copy go through it. Blocks; one thread.
class DiskReader {
public:
    // The alignment O_DIRECT asks of buffers, sizes and offsets.
    static constexpr std::size_t Alignment = 4096;

    explicit DiskReader(const QString& path);
    ~DiskReader();
    DiskReader(const DiskReader&) = delete;
    DiskReader& operator=(const DiskReader&) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    // errno of the failed open or read.
    int error() const { return m_error; }
    int descriptor() const { return m_descriptor; }

    // Fills `buffer` (aligned, `capacity` a multiple of Alignment) as far as the file goes:
    // the bytes read, fewer than `capacity` only at the end, or -1 (error()).
    ssize_t read(char* buffer, std::size_t capacity);

private:
    ssize_t readOnce(char* buffer, std::size_t capacity);
    bool dropDirect();

    int m_descriptor = -1;
    int m_error = 0;
    bool m_direct = false;
    off_t m_offset = 0;
};

} // namespace Reelprep
