#pragma once

#include "MhlChain.h"
#include "RollFile.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace Reelprep {

// Every generation of a roll's manifest read back, in order: what each path was last known to
// hold (its latest hash that was not "failed") and the number the next generation takes. Each
// generation the chain lists must still have the C4 id the chain gives it. Blocks on the disk.
class MhlHistory {
public:
    // The history of the roll in `rollFolder` (its `ascmhl` folder). A roll without one has an
    // empty history; a chain that cannot be read, or a generation that is missing, changed or
    // not a manifest, gives an error and nothing else.
    static MhlHistory read(const QString& rollFolder);

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    bool isEmpty() const { return m_chain.isEmpty(); }

    // Path -> the file as its latest hash that was not "failed" gives it.
    const QMap<QString, RollFile>& lastVerified() const { return m_lastVerified; }
    const QList<MhlChain::Link>& chain() const { return m_chain; }
    // The ignore patterns of the latest generation.
    const QStringList& ignorePatterns() const { return m_ignorePatterns; }
    // One past the highest number in the chain or among the generation files there.
    int nextSequenceNumber() const { return m_nextSequenceNumber; }

    static QString folderOf(const QString& rollFolder) {
        return rollFolder + QLatin1String("/ascmhl");
    }

private:
    bool readGeneration(const QString& path);

    QString m_error;
    QList<MhlChain::Link> m_chain;
    QMap<QString, RollFile> m_lastVerified;
    QStringList m_ignorePatterns;
    int m_nextSequenceNumber = 1;
};

} // namespace Reelprep
