#pragma once

#include "DirectoryHash.h"
#include "RollFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QXmlStreamWriter;

namespace Reelprep {

// One generation of a roll's ASC MHL v2.0 manifest: what one offload or verification found, as
// the XML of `ascmhl/NNNN_ROLL_YYYY-MM-DD_HHMMSSZ.mhl`. Pure; writing it to the disk is
// RollSeal's.
class MhlGeneration {
public:
    // The `process` values this program writes.
    static inline const QString Transfer = QStringLiteral("transfer"); // copied from the card
    static inline const QString InPlace = QStringLiteral("in-place");  // read again where it is

    struct Folder {
        QString path; // relative to the roll, "" not listed (the roll's hashes are the root's)
        QDateTime lastModificationDate;
        DirectoryHash::Hashes hashes;
    };

    struct Content {
        QString process = Transfer;
        QDateTime creationDate;
        QString hostName;
        QString toolName;
        QString toolVersion;
        QStringList ignorePatterns;
        DirectoryHash::Hashes root;
        QList<RollFile> files;
        QList<Folder> folders;
    };

    // The XML: every file's `hash` and every folder's `directoryhash` in name order, a folder's
    // after what it holds.
    static QByteArray xml(const Content& content);

    // Starts a manifest's XML as every ASC MHL file is laid out: indented by two, UTF-8, the
    // root element in its namespace.
    static void startDocument(QXmlStreamWriter& xml, const QString& namespaceUri,
                              const QString& rootElement);

    // "0001_A001_2025-03-04_101500Z.mhl": the sequence number from 1 up, the time in UTC.
    static QString fileName(int sequenceNumber, const QString& rollName, const QDateTime& created);
    // The sequence number of a generation's file name, 0 when it is none.
    static int sequenceNumberOf(const QString& fileName);

    // "2025-03-04T10:15:00+00:00", as every date of a manifest is written (in UTC).
    static QString dateText(const QDateTime& date);
    static QString actionText(RollFile::Action action);
    // The action a manifest's text names; false when it names none.
    static bool actionOf(const QString& text, RollFile::Action* action);
};

} // namespace Reelprep
