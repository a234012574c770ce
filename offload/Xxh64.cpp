#include "Xxh64.h"

#include <QtEndian>
#include <xxhash.h>

namespace Reelprep {

namespace {

void freeState(XXH64_state_s* state) {
    XXH64_freeState(state);
}

} // namespace

Xxh64::Xxh64() : m_state(XXH64_createState(), &freeState) {
    XXH64_reset(m_state.get(), 0);
}

Xxh64::~Xxh64() = default;
Xxh64::Xxh64(Xxh64&&) noexcept = default;
Xxh64& Xxh64::operator=(Xxh64&&) noexcept = default;

void Xxh64::add(QByteArrayView chunk) {
    XXH64_update(m_state.get(), chunk.data(), size_t(chunk.size()));
}

quint64 Xxh64::value() const {
    return XXH64_digest(m_state.get());
}

QByteArray Xxh64::digestBytes(quint64 hash) {
    QByteArray bytes(sizeof hash, Qt::Uninitialized);
    qToBigEndian(hash, bytes.data());
    return bytes;
}

QString Xxh64::hexText(quint64 hash) {
    return QString::fromLatin1(digestBytes(hash).toHex());
}

quint64 Xxh64::of(QByteArrayView data) {
    return XXH64(data.data(), size_t(data.size()), 0);
}

} // namespace Reelprep
