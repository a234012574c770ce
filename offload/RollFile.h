#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace Reelprep {

// One file of a camera roll as a manifest lists it: what an offload or a verification found.
struct RollFile {
    // What a generation says it did with the file's hash.
    enum class Action {
        Original, // hashed for the first time (the copy from the card)
        Verified, // read again and equal to the roll's history
        Failed,   // read again and different, or unreadable
    };

    // Relative to the roll's folder, in UTF-8 with '/' between folders ("Clips/A001.MOV").
    QString path;
    qint64 size = 0;
    QDateTime lastModificationDate;
    quint64 xxh64 = 0;
    // When the hash was computed.
    QDateTime hashDate;
    Action action = Action::Original;
};

} // namespace Reelprep
