#include "UncachedRead.h"

#include "DiskReader.h"
#include "Xxh64.h"

#include <QByteArrayView>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Reelprep {

namespace {

constexpr std::size_t ChunkBytes = std::size_t(16) << 20;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

struct FreeDeleter {
    void operator()(char* data) const { std::free(data); }
};

} // namespace

UncachedRead::Result UncachedRead::xxh64Of(const QString& path) {
    Result result;
    DiskReader file(path);
    const std::unique_ptr<char, FreeDeleter> chunk(
        static_cast<char*>(std::aligned_alloc(DiskReader::Alignment, ChunkBytes)));
    if (!file.isOpen() || !chunk) {
        result.error = systemError(chunk ? file.error() : ENOMEM);
        return result;
    }
    Xxh64 hash;
    for (;;) {
        const ssize_t got = file.read(chunk.get(), ChunkBytes);
        if (got < 0) {
            result.error = systemError(file.error());
            break;
        }
        hash.add(QByteArrayView(chunk.get(), got));
        result.size += got;
        if (std::size_t(got) < ChunkBytes) {
            result.read = true;
            break;
        }
    }
    result.xxh64 = hash.value();
    return result;
}

} // namespace Reelprep
