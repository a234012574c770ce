#pragma once

#include "LockedFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Reelprep {

// Where the segments of one output meet when independent processes convert them, on any hosts
// that see the output's folder (a local disk or NFS), started in any order, each segment perhaps
// more than once: each process puts its checked part in place under its number (OutputStaging
// on partPath(), whose commit never replaces a part already there), then takes its turn, and the
// one that finds every part there and wins the claim joins them, once. The folder
// "NAME.reelprep-partial.segments" beside the output holds the plan (what is being cut, so
// that parts of another conversion are never taken), the parts and the claim. It rests on
// what every such file system keeps atomic: a name made only where none is (O_EXCL, link(2)),
// and the claim's lock (LockedFile), which dies with its holder, so a re-run takes over the
// claim of a joiner that died. Blocks on the disk only; any thread, one object per process and
// output.
class SegmentRendezvous {
public:
    // Segments are numbered from 0 to `count` - 1; their parts are named with `partExtension`
    // (".mkv"), or the output's when empty. `replacesOutput`: an output already there is to be
    // replaced (else it shows that the join is over).
    SegmentRendezvous(QString finalPath, int count, const QString& partExtension = {},
                      bool replacesOutput = false);

    // Makes the folder, or joins the one there, under `plan` (any text that tells two
    // conversions apart: input, format, options, segment count). A folder left by a finished
    // join is cleared first. Returns why it cannot, or an empty string: a folder whose plan is
    // another's is refused and left alone. A run that comes after the join (the output is
    // there) finds joinIsOver().
    QString open(const QByteArray& plan);
    // Whether the join is over (its output is in place, or finish() has begun), so that a part
    // is no longer needed: a run that fails to place its part then has nothing left to do.
    bool joinIsOver() const;

    const QString& folder() const { return m_folder; }
    // The final name of segment `index`'s part.
    QString partPath(int index) const;
    bool hasPart(int index) const;
    // Puts the checked part written at `written` in place as segment `index`'s, with
    // `record` (what the joiner needs to know of it, such as its frame count) beside it first;
    // where another run of that segment was first, that one stays and `written` is removed.
    // Returns why it cannot, or an empty string.
    QString placePart(int index, const QString& written, const QByteArray& record = {}) const;
    // The record put in place with segment `index`'s part; empty when there is none.
    QByteArray partRecord(int index) const;
    // The segments whose parts are not in place yet, in order.
    QList<int> missingParts() const;

    enum class Turn {
        Waiting,         // parts are missing: the process that puts the last one joins
        Joining,         // this process holds the claim: join, then finish() or giveUp()
        JoinedElsewhere, // another process joins them now, or has joined them
        Unsure,          // a claim is there whose holder cannot be told alive (no locks reach)
    };
    // After this process's part is in place (or was found there): whose turn it is to join.
    // Of any number of processes that call it, however they overlap, at most one gets Joining
    // until it gives up, and once every part is there the last one to call it does, unless
    // another has.
    Turn takeTurn();
    // The claim's path, for a message on Unsure.
    QString claimPath() const;

    // After the joined output is committed: the plan first (so a late run of a segment knows
    // the join is over), then the parts and the claim, and the folder unless a late run is
    // still writing into it.
    void finish();
    // The join failed: the claim is given up and the parts stay, so a re-run of any segment
    // joins them again.
    void giveUp();
    // For a process that took no part in the end (its segment failed, or the join was
    // another's): removes `ownPart` when the join is over, and the folder once nothing else is
    // in it.
    void leave(const QString& ownPart = {});

private:
    QString planPath() const;
    QString recordPath(int index) const;
    QString placeRecord(int index, const QByteArray& record) const;
    QString publishFolder(const QByteArray& plan) const;
    QString samePlan(const QByteArray& plan) const;
    void removeStaleFolder() const;
    void removeParts() const;
    void removeFolderIfEmpty() const;

    QString m_finalPath;
    QString m_folder;
    QString m_extension;
    int m_count = 0;
    bool m_replacesOutput = false;
    LockedFile m_claim;
};

} // namespace Reelprep
