#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

namespace Reelprep {

// A sealed roll read again where it is: every file its history knows is read from the disk (not
// the page cache) and compared with the last hash it was verified with, and what was found is
// sealed as the roll's next generation ("in-place": "verified" or "failed" for each file), or
// only reported. Blocks until every file is read; any thread.
class RollVerification {
public:
    enum class Sealing {
        NextGeneration, // --verify-offload: what was found becomes the manifest's history
        None,           // a roll added to the window's list: an input, never written to
    };

    struct Failure {
        QString path;
        QString reason; // "its content changed", or why it could not be read
    };

    struct Report {
        QStringList verified;
        QList<Failure> failed;  // read, and different; or unreadable
        QStringList missing;    // known to the history, gone from the roll
        QStringList added;      // in the roll, unknown to its history (never listed as verified)
        QString rollName;       // the roll folder's name
        QString generationPath; // the generation written, if any
        QString error;          // the roll could not be verified at all (no history, a damaged one)

        // Every file known was found and equal, and no other file is there.
        bool passed() const;
        // One line per file that is not as sealed: "changed: PATH: why", "missing: PATH",
        // "new: PATH".
        QStringList fileLines() const;
        // "5 of 7 files of A001 verified; 1 changed, 1 missing, 1 new.", and where it was sealed.
        QString summary() const;
    };

    // Whether `folder` is a roll with a manifest (`ascmhl/ascmhl_chain.xml`).
    static bool isSealedRoll(const QString& folder);

    // `cancelled`, when given, is looked at before each file: once set, the files left are not
    // read and nothing is sealed (the report is then of no use).
    static Report run(const QString& rollFolder, Sealing sealing = Sealing::NextGeneration,
                      const std::atomic_bool* cancelled = nullptr);
};

} // namespace Reelprep
