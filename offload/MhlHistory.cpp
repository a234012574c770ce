#include "MhlHistory.h"

#include "C4Id.h"
#include "MhlGeneration.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>

namespace Reelprep {

namespace {

bool readWhole(const QString& path, QByteArray* bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    *bytes = file.readAll();
    return file.error() == QFile::NoError;
}

// A `hash` element's path and xxh64, the reader on its start; false when it is none.
bool readHash(QXmlStreamReader& xml, RollFile* file) {
    bool hasHash = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("path")) {
            file->size = xml.attributes().value(QLatin1String("size")).toLongLong();
            file->lastModificationDate = QDateTime::fromString(
                xml.attributes().value(QLatin1String("lastmodificationdate")).toString(),
                Qt::ISODate);
            file->path = xml.readElementText();
        } else if (xml.name() == QLatin1String("xxh64")) {
            const bool knownAction = MhlGeneration::actionOf(
                xml.attributes().value(QLatin1String("action")).toString(), &file->action);
            file->hashDate = QDateTime::fromString(
                xml.attributes().value(QLatin1String("hashdate")).toString(), Qt::ISODate);
            bool isHex = false;
            file->xxh64 = xml.readElementText().toULongLong(&isHex, 16);
            hasHash = knownAction && isHex;
        } else {
            xml.skipCurrentElement();
        }
    }
    return hasHash && !file->path.isEmpty();
}

} // namespace

MhlHistory MhlHistory::read(const QString& rollFolder) {
    MhlHistory history;
    const QDir folder(folderOf(rollFolder));
    for (const QString& name : folder.entryList({QStringLiteral("*.mhl")}, QDir::Files)) {
        history.m_nextSequenceNumber =
            std::max(history.m_nextSequenceNumber, MhlGeneration::sequenceNumberOf(name) + 1);
    }
    QByteArray chainText;
    const QString chainPath = folder.filePath(MhlChain::FileName);
    if (!QFile::exists(chainPath)) {
        return history;
    }
    if (!readWhole(chainPath, &chainText)) {
        history.m_error = chainPath + QStringLiteral(" cannot be read");
        return history;
    }
    if (!MhlChain::parse(chainText, &history.m_chain, &history.m_error)) {
        history.m_error =
            chainPath + QStringLiteral(" is not an ASC MHL chain: ") + history.m_error;
        return history;
    }
    for (const MhlChain::Link& link : std::as_const(history.m_chain)) {
        history.m_nextSequenceNumber =
            std::max(history.m_nextSequenceNumber, link.sequenceNumber + 1);
        QByteArray generation;
        const QString path = folder.filePath(link.fileName);
        if (!readWhole(path, &generation)) {
            history.m_error = path + QStringLiteral(" is missing or cannot be read");
        } else if (C4Id::of(generation) != link.c4) {
            history.m_error = path + QStringLiteral(" was changed after it was written: its C4 id "
                                                    "is not the one the chain gives it");
        } else if (!history.readGeneration(path)) {
            history.m_error = path + QStringLiteral(" is not an ASC MHL manifest");
        }
        if (!history.isValid()) {
            break;
        }
    }
    return history;
}

bool MhlHistory::readGeneration(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QXmlStreamReader xml(&file);
    QStringList patterns;
    bool isHashList = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("hashlist")) {
            isHashList = true;
        } else if (xml.name() == QLatin1String("pattern")) {
            patterns.append(xml.readElementText());
        } else if (xml.name() == QLatin1String("hash")) {
            RollFile known;
            if (!readHash(xml, &known)) {
                return false;
            }
            if (known.action != RollFile::Action::Failed) {
                m_lastVerified.insert(known.path, known);
            }
        }
    }
    m_ignorePatterns = patterns;
    return isHashList && !xml.hasError();
}

} // namespace Reelprep
