#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <memory>

struct XXH64_state_s;

namespace Reelprep {

// Streaming xxHash64 (seed 0, as offload tools and `xxhsum -H1` use it) over Debian's libxxhash.
// Feed it chunks in order with add(); value() may be read at any point and feeding may go on.
// Not thread-safe: one hasher per stream. Movable, not copyable.
class Xxh64 {
public:
    Xxh64();
    ~Xxh64();
    Xxh64(Xxh64&&) noexcept;
    Xxh64& operator=(Xxh64&&) noexcept;
    Xxh64(const Xxh64&) = delete;
    Xxh64& operator=(const Xxh64&) = delete;

    void add(QByteArrayView chunk);
    // The hash of everything added so far (of empty input before any add).
    quint64 value() const;

    // The 8 bytes of `hash`, big-endian: the raw digest the folder hashes are made of.
    static QByteArray digestBytes(quint64 hash);
    // 16 lowercase hex digits of the big-endian value, as manifests and `xxhsum` write it.
    static QString hexText(quint64 hash);
    // The hash of one whole buffer.
    static quint64 of(QByteArrayView data);

private:
    std::unique_ptr<XXH64_state_s, void (*)(XXH64_state_s*)> m_state;
};

} // namespace Reelprep
