#include "VolumeLabel.h"

#include <QFile>

namespace Reelprep {

namespace {

constexpr qsizetype BootSectorBytes = 512;
constexpr qsizetype EntryBytes = 32;
constexpr char ExfatLabelEntry = char(0x83);
constexpr int ExfatLabelMaxCharacters = 11;

// Byte by byte: the fields are read from buffers whose size is checked beforehand.
quint32 littleEndian(const QByteArray& bytes, qsizetype offset, int size) {
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    }
    return value;
}

// The root folder's first cluster, where mkfs and cameras put the label entry.
QByteArray exfatRootCluster(QFile& device, const QByteArray& bootSector) {
    const int sectorShift = static_cast<unsigned char>(bootSector[108]);
    const int clusterShift = static_cast<unsigned char>(bootSector[109]);
    if (sectorShift < 9 || sectorShift > 12 || clusterShift < 0 ||
        clusterShift > 25 - sectorShift) {
        return {};
    }
    const qint64 heapOffset = qint64(littleEndian(bootSector, 88, 4)) << sectorShift;
    const quint32 rootCluster = littleEndian(bootSector, 96, 4);
    const qint64 clusterBytes = qint64(1) << (sectorShift + clusterShift);
    if (rootCluster < 2 || !device.seek(heapOffset + qint64(rootCluster - 2) * clusterBytes)) {
        return {};
    }
    return device.read(std::min<qint64>(clusterBytes, qint64(64) * 1024));
}

} // namespace

QString VolumeLabel::ofExfatEntries(const QByteArray& entries) {
    for (qsizetype at = 0; at + EntryBytes <= entries.size(); at += EntryBytes) {
        if (entries[at] == ExfatLabelEntry) {
            const int characters =
                std::min<int>(static_cast<unsigned char>(entries[at + 1]), ExfatLabelMaxCharacters);
            QString label;
            for (int i = 0; i < characters; ++i) {
                label.append(QChar(char16_t(littleEndian(entries, at + 2 + qsizetype(2) * i, 2))));
            }
            return label;
        }
        if (entries[at] == 0) {
            break; // the end of the folder
        }
    }
    return {};
}

QString VolumeLabel::ofFatBootSector(const QByteArray& bootSector) {
    if (bootSector.size() < BootSectorBytes) {
        return {};
    }
    // FAT32 keeps its label further in than FAT12 and FAT16.
    const qsizetype labelAt = bootSector.mid(82, 5) == "FAT32" ? 71
                              : bootSector.mid(54, 3) == "FAT" ? 43
                                                               : -1;
    if (labelAt < 0) {
        return {};
    }
    const QString label = QString::fromLatin1(bootSector.mid(labelAt, 11)).trimmed();
    return label == QStringLiteral("NO NAME") ? QString() : label;
}

QString VolumeLabel::ofDevice(const QString& devicePath) {
    QFile device(devicePath);
    if (!device.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bootSector = device.read(BootSectorBytes);
    if (bootSector.size() < BootSectorBytes) {
        return {};
    }
    if (bootSector.mid(3, 8) == "EXFAT   ") {
        return ofExfatEntries(exfatRootCluster(device, bootSector));
    }
    return ofFatBootSector(bootSector);
}

} // namespace Reelprep
