#pragma once

#include "RollFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Reelprep {

// Seals a roll: writes its manifest's next generation into `ROLL/ascmhl/` and adds it to the
// chain. The offload calls it once every file is copied and verified, the roll's verification
// once it has read every file again. Blocks on the disk; any thread, one roll at a time.
class RollSeal {
public:
    struct Request {
        QString rollFolder;
        QString rollName; // in the generation's file name
        QString process;  // MhlGeneration::Transfer or MhlGeneration::InPlace
        // Only files that were verified ("original" or "verified") or found "failed": the
        // manifest lists these and nothing else. Their folders are hashed over them.
        QList<RollFile> files;
        QStringList ignorePatterns = defaultIgnorePatterns();
    };

    struct Result {
        bool sealed = false;
        QString generationPath; // the generation written
        QString error;          // why not, when !sealed
    };

    static QStringList defaultIgnorePatterns();

    // The generation is written under a partial name, flushed and renamed without ever
    // replacing a generation already there; then the chain, the same way, replacing the old
    // chain at once. A roll whose history cannot be read is left as it is, with the error.
    static Result seal(const Request& request);
};

} // namespace Reelprep
