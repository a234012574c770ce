#include "MhlGeneration.h"

#include "Xxh64.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <algorithm>

namespace Reelprep {

namespace {

const QString Namespace = QStringLiteral("urn:ASC:MHL:v2.0");

// One entry of `hashes`: a file, or a folder after what it holds.
struct Entry {
    const RollFile* file = nullptr;
    const MhlGeneration::Folder* folder = nullptr;
    QString path() const { return file ? file->path : folder->path; }
};

void writeXxh64(QXmlStreamWriter& xml, quint64 hash, const QDateTime& hashDate,
                const QString& action = QString()) {
    xml.writeStartElement(QStringLiteral("xxh64"));
    if (!action.isEmpty()) {
        xml.writeAttribute(QStringLiteral("action"), action);
    }
    xml.writeAttribute(QStringLiteral("hashdate"), MhlGeneration::dateText(hashDate));
    xml.writeCharacters(Xxh64::hexText(hash));
    xml.writeEndElement();
}

void writeFolderHashes(QXmlStreamWriter& xml, const DirectoryHash::Hashes& hashes,
                       const QDateTime& hashDate) {
    xml.writeStartElement(QStringLiteral("content"));
    writeXxh64(xml, hashes.content, hashDate);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("structure"));
    writeXxh64(xml, hashes.structure, hashDate);
    xml.writeEndElement();
}

void writeCreatorInfo(QXmlStreamWriter& xml, const MhlGeneration::Content& content) {
    xml.writeStartElement(QStringLiteral("creatorinfo"));
    xml.writeTextElement(QStringLiteral("creationdate"),
                         MhlGeneration::dateText(content.creationDate));
    xml.writeTextElement(QStringLiteral("hostname"), content.hostName);
    xml.writeStartElement(QStringLiteral("tool"));
    xml.writeAttribute(QStringLiteral("version"), content.toolVersion);
    xml.writeCharacters(content.toolName);
    xml.writeEndElement();
    xml.writeEndElement();
}

void writeProcessInfo(QXmlStreamWriter& xml, const MhlGeneration::Content& content) {
    xml.writeStartElement(QStringLiteral("processinfo"));
    xml.writeTextElement(QStringLiteral("process"), content.process);
    xml.writeStartElement(QStringLiteral("roothash"));
    writeFolderHashes(xml, content.root, content.creationDate);
    xml.writeEndElement();
    if (!content.ignorePatterns.isEmpty()) {
        xml.writeStartElement(QStringLiteral("ignore"));
        for (const QString& pattern : content.ignorePatterns) {
            xml.writeTextElement(QStringLiteral("pattern"), pattern);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void writeFile(QXmlStreamWriter& xml, const RollFile& file) {
    xml.writeStartElement(QStringLiteral("hash"));
    xml.writeStartElement(QStringLiteral("path"));
    xml.writeAttribute(QStringLiteral("size"), QString::number(file.size));
    xml.writeAttribute(QStringLiteral("lastmodificationdate"),
                       MhlGeneration::dateText(file.lastModificationDate));
    xml.writeCharacters(file.path);
    xml.writeEndElement();
    writeXxh64(xml, file.xxh64, file.hashDate, MhlGeneration::actionText(file.action));
    xml.writeEndElement();
}

void writeFolder(QXmlStreamWriter& xml, const MhlGeneration::Folder& folder,
                 const QDateTime& hashDate) {
    xml.writeStartElement(QStringLiteral("directoryhash"));
    xml.writeStartElement(QStringLiteral("path"));
    xml.writeAttribute(QStringLiteral("lastmodificationdate"),
                       MhlGeneration::dateText(folder.lastModificationDate));
    xml.writeCharacters(folder.path);
    xml.writeEndElement();
    writeFolderHashes(xml, folder.hashes, hashDate);
    xml.writeEndElement();
}

// Name order, part by part, with a folder after everything below it: "A/x", "A", "B".
bool comesBefore(const Entry& a, const Entry& b) {
    const QStringList aParts = a.path().split(u'/');
    const QStringList bParts = b.path().split(u'/');
    const qsizetype common = std::min(aParts.size(), bParts.size());
    for (qsizetype part = 0; part < common; ++part) {
        if (aParts[part] != bParts[part]) {
            return aParts[part] < bParts[part];
        }
    }
    return aParts.size() > bParts.size();
}

QList<Entry> entriesInOrder(const MhlGeneration::Content& content) {
    QList<Entry> entries;
    for (const RollFile& file : content.files) {
        entries.append({&file, nullptr});
    }
    for (const MhlGeneration::Folder& folder : content.folders) {
        if (!folder.path.isEmpty()) {
            entries.append({nullptr, &folder});
        }
    }
    std::sort(entries.begin(), entries.end(), comesBefore);
    return entries;
}

} // namespace

QByteArray MhlGeneration::xml(const Content& content) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    startDocument(xml, Namespace, QStringLiteral("hashlist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    writeCreatorInfo(xml, content);
    writeProcessInfo(xml, content);
    const QList<Entry> entries = entriesInOrder(content);
    // The schema wants at least one entry in `hashes`: an empty roll has none.
    if (!entries.isEmpty()) {
        xml.writeStartElement(QStringLiteral("hashes"));
        for (const Entry& entry : entries) {
            if (entry.file) {
                writeFile(xml, *entry.file);
            } else {
                writeFolder(xml, *entry.folder, content.creationDate);
            }
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

void MhlGeneration::startDocument(QXmlStreamWriter& xml, const QString& namespaceUri,
                                  const QString& rootElement) {
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(namespaceUri);
    xml.writeStartElement(namespaceUri, rootElement);
}

QString MhlGeneration::fileName(int sequenceNumber, const QString& rollName,
                                const QDateTime& created) {
    return QStringLiteral("%1_").arg(sequenceNumber, 4, 10, QLatin1Char('0')) + rollName + u'_' +
           created.toUTC().toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QLatin1String("Z.mhl");
}

int MhlGeneration::sequenceNumberOf(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4,})_.*_\\d{4}-\\d{2}-\\d{2}_\\d{6}Z\\.mhl$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString MhlGeneration::dateText(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1String("+00:00");
}

QString MhlGeneration::actionText(RollFile::Action action) {
    switch (action) {
    case RollFile::Action::Original:
        return QStringLiteral("original");
    case RollFile::Action::Verified:
        return QStringLiteral("verified");
    case RollFile::Action::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

bool MhlGeneration::actionOf(const QString& text, RollFile::Action* action) {
    for (const RollFile::Action each :
         {RollFile::Action::Original, RollFile::Action::Verified, RollFile::Action::Failed}) {
        if (text == actionText(each)) {
            *action = each;
            return true;
        }
    }
    return false;
}

} // namespace Reelprep
