#pragma once

#include "RollFile.h"

#include <QList>
#include <QString>

// A roll sealed where it lies, as an offload's verified copy would be: every file of the folder
// (but for the ignore patterns) hashed from the disk and listed "original" in the manifest's
// next generation. For tests that need a sealed roll without a card to offload.
namespace SealedRoll {

QList<Reelprep::RollFile> hashedInPlace(const QString& roll);
// The generation written, or "not sealed: " and the reason.
QString seal(const QString& roll);

} // namespace SealedRoll
