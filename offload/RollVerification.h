#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Reelprep {

// A sealed roll read again where it is: every file its history knows is read from the disk (not
// the page cache) and compared with the last hash it was verified with, and what was found is
// sealed as the roll's next generation ("in-place": "verified" or "failed" for each file). Blocks
// until every file is read; any thread.
class RollVerification {
public:
    struct Failure {
        QString path;
        QString reason; // "its content changed", or why it could not be read
    };

    struct Report {
        QStringList verified;
        QList<Failure> failed; // read, and different; or unreadable
        QStringList missing;   // known to the history, gone from the roll
        QStringList added;     // in the roll, unknown to its history (never listed as verified)
        QString generationPath;
        QString error; // the roll could not be verified at all (no history, a damaged one)

        // Every file known was found and equal, and no other file is there.
        bool passed() const;
    };

    static Report run(const QString& rollFolder);
};

} // namespace Reelprep
