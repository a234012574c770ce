#pragma once

#include "RollFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <functional>

namespace Reelprep {

// Copies a card off into a roll on one or two disks and seals it: every file of the card's
// tree (but the ignore patterns) goes to DEST/ROLL/ under its path, the card read once for all
// destinations and hashed as it is read (TeeCopy), each copy read back from its disk and
// compared before it takes its name (CopyVerifier), and each destination's roll then sealed with
// the next generation of its manifest (RollSeal) listing only the files verified there.
//
// Run again after an interruption, it copies only what is not yet in the roll: a file already
// there is read with its card file and must be equal. Any file already in a roll that differs
// from the card's (other size, time or content) fails the offload before anything is written,
// naming it. A card file that cannot be read, a copy that cannot be written (a full or
// read-only disk): that file fails with the reason and the others go on; after a write failure
// the destination takes no more files. Blocks until the end; call it from a thread of its own.
class CardOffload {
public:
    struct Request {
        QString card;
        QStringList destinations; // one or two folders; the roll is made inside each
        QString roll;             // empty: RollName::ofCard
    };

    struct Destination {
        QString rollFolder; // DEST/ROLL
        QList<RollFile> verified;
        QString generationPath; // the manifest written, "" when none was
    };

    struct Result {
        QString roll;
        QList<Destination> destinations;
        QStringList problems; // one sentence each, naming the file or folder
        bool stopped = false;
        int files = 0;      // verified in every destination
        qint64 bytes = 0;   // read from the card
        double seconds = 0; // the whole offload, sealing included

        bool succeeded() const { return problems.isEmpty() && !stopped; }
        // How many destinations hold every file verified.
        int verifiedDestinations() const;
    };

    // Called on the offload's thread before each file and after the last: the card's bytes
    // read so far and in all.
    using Progress = std::function<void(const QString& path, qint64 done, qint64 total)>;

    // `stop` set from another thread ends the offload after the file being read: what was
    // verified until then is sealed.
    static Result run(const Request& request, const std::atomic_bool& stop,
                      const Progress& progress = {});

    // Where the outputs prepared from a roll go unless told otherwise: beside the roll, outside
    // what its manifest seals ("DEST/A001_prepared" for "DEST/A001").
    static QString preparedFolderOf(const QString& rollFolder) {
        return rollFolder + QStringLiteral("_prepared");
    }

    // Why the request cannot be carried out at all (no card folder, a destination inside the
    // card, the same destination twice), or "".
    static QString problemWith(const Request& request);
};

} // namespace Reelprep
