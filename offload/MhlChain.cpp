#include "MhlChain.h"

#include "MhlGeneration.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Reelprep {

namespace {

const QString Namespace = QStringLiteral("urn:ASC:MHL:DIRECTORY:v2.0");

} // namespace

QByteArray MhlChain::xml(const QList<Link>& links) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    MhlGeneration::startDocument(xml, Namespace, QStringLiteral("ascmhldirectory"));
    for (const Link& link : links) {
        xml.writeStartElement(QStringLiteral("hashlist"));
        xml.writeAttribute(QStringLiteral("sequencenr"), QString::number(link.sequenceNumber));
        xml.writeTextElement(QStringLiteral("path"), link.fileName);
        xml.writeTextElement(QStringLiteral("c4"), link.c4);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

bool MhlChain::parse(const QByteArray& text, QList<Link>* links, QString* error) {
    QXmlStreamReader xml(text);
    links->clear();
    Link link;
    QString element;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            element = xml.name().toString();
            if (element == QLatin1String("hashlist")) {
                link = {xml.attributes().value(QLatin1String("sequencenr")).toInt(), {}, {}};
            } else if (element == QLatin1String("path")) {
                link.fileName = xml.readElementText();
            } else if (element == QLatin1String("c4")) {
                link.c4 = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("hashlist")) {
            links->append(link);
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString();
        return false;
    }
    for (const Link& each : *links) {
        if (each.sequenceNumber <= 0 || each.fileName.isEmpty() || each.c4.isEmpty()) {
            *error = QStringLiteral("a generation without its number, file name or C4 id");
            return false;
        }
    }
    return true;
}

} // namespace Reelprep
