#include "KeyframeProbe.h"

#include <algorithm>
#include <limits>

namespace Reelprep {

QStringList KeyframeProbe::arguments(const QString& input) {
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-select_streams"),
            QStringLiteral("v:0"),
            QStringLiteral("-show_entries"),
            QStringLiteral("packet=pts_time,flags:format=start_time"),
            QStringLiteral("-of"),
            QStringLiteral("csv=p=0"),
            QStringLiteral("-i"),
            input};
}

// Packets come as "0.040000,K__" ("N/A" where a packet has no time), the file's start as a line
// of its own after them.
KeyframeProbe::Keyframes KeyframeProbe::parse(const QByteArray& listing) {
    QList<double> keyframes;
    double first = std::numeric_limits<double>::infinity();
    double start = 0.0;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        bool known = false;
        const double seconds = fields.constFirst().toDouble(&known);
        if (!known) {
            continue;
        }
        if (fields.size() == 1) {
            start = seconds;
            continue;
        }
        first = std::min(first, seconds);
        if (fields.at(1).startsWith('K')) {
            keyframes << seconds;
        }
    }
    Keyframes found;
    found.found = !keyframes.isEmpty();
    for (const double seconds : keyframes) {
        found.seconds << seconds - start;
    }
    std::sort(found.seconds.begin(), found.seconds.end());
    found.firstPictureSeconds = found.found ? first - start : 0.0;
    return found;
}

QStringList KeyframeProbe::packetCountArguments(const QString& file) {
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-select_streams"),
            QStringLiteral("v:0"),
            QStringLiteral("-count_packets"),
            QStringLiteral("-show_entries"),
            QStringLiteral("stream=nb_read_packets"),
            QStringLiteral("-of"),
            QStringLiteral("csv=p=0"),
            QStringLiteral("-i"),
            file};
}

qint64 KeyframeProbe::parsePacketCount(const QByteArray& answer) {
    bool read = false;
    const qint64 count = answer.trimmed().split(',').constFirst().toLongLong(&read);
    return read ? count : -1;
}

} // namespace Reelprep
