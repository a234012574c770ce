#include "SealedRoll.h"

#include "MhlGeneration.h"
#include "RollListing.h"
#include "RollSeal.h"
#include "UncachedRead.h"

#include <QFileInfo>

namespace SealedRoll {

using namespace Reelprep;

QList<RollFile> hashedInPlace(const QString& roll) {
    QList<RollFile> files;
    for (const RollListing::Entry& entry : RollListing::of(roll).files) {
        const UncachedRead::Result read = UncachedRead::xxh64Of(roll + '/' + entry.path);
        files.append({entry.path, entry.size, entry.lastModificationDate, read.xxh64,
                      QDateTime::currentDateTimeUtc(), RollFile::Action::Original});
    }
    return files;
}

QString seal(const QString& roll) {
    const RollSeal::Result sealed = RollSeal::seal(
        {roll, QFileInfo(roll).fileName(), MhlGeneration::Transfer, hashedInPlace(roll)});
    return sealed.sealed ? sealed.generationPath : "not sealed: " + sealed.error;
}

} // namespace SealedRoll
