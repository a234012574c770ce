#include "SonySidecar.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <utility>

namespace Reelprep {

namespace {

constexpr qint64 LargestSidecar = 4LL * 1024 * 1024;

// Hours, minutes, seconds and frames with the flag bits of each byte masked off, as LTC packs
// them: the frames byte carries the drop-frame flag (0x40) and the colour-frame flag, the others
// a flag bit at the top.
struct LtcValue {
    int frames = 0;
    int seconds = 0;
    int minutes = 0;
    int hours = 0;
    bool dropFrame = false;
    bool valid = false;
};

int bcd(unsigned byte) {
    const unsigned tens = byte >> 4U;
    const unsigned units = byte & 0x0FU;
    return tens > 9 || units > 9 ? -1 : int(tens * 10 + units);
}

// "21553713": the pairs are frames, seconds, minutes and hours, in that order.
LtcValue ltcValue(const QString& value) {
    static const QRegularExpression Hex(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    LtcValue ltc;
    if (!Hex.match(value).hasMatch()) {
        return ltc;
    }
    const auto byteAt = [&value](qsizetype pair) {
        return value.mid(pair * 2, 2).toUInt(nullptr, 16);
    };
    ltc.dropFrame = (byteAt(0) & 0x40U) != 0;
    ltc.frames = bcd(byteAt(0) & 0x3FU);
    ltc.seconds = bcd(byteAt(1) & 0x7FU);
    ltc.minutes = bcd(byteAt(2) & 0x7FU);
    ltc.hours = bcd(byteAt(3) & 0x3FU);
    ltc.valid = ltc.frames >= 0 && ltc.seconds >= 0 && ltc.seconds < 60 && ltc.minutes >= 0 &&
                ltc.minutes < 60 && ltc.hours >= 0 && ltc.hours < 24;
    return ltc;
}

// A drop-frame count skips frames 0 and 1 at each minute but every tenth.
bool skippedByDropFrame(const LtcValue& ltc) {
    return ltc.dropFrame && ltc.seconds == 0 && ltc.minutes % 10 != 0 && ltc.frames < 2;
}

// The table's rate and its half step: 50p and 59.94p clips count their timecode at 25 and 30,
// two frames to each count, so the clip's own frame is twice the count.
QString startTimecode(const QString& value, int tcFps, bool halfStep) {
    const LtcValue ltc = ltcValue(value);
    const bool rateAllowsDropFrame = tcFps == 30 || tcFps == 60;
    if (!ltc.valid || tcFps <= 0 || tcFps > 60 || ltc.frames >= tcFps ||
        (ltc.dropFrame && !rateAllowsDropFrame) || skippedByDropFrame(ltc)) {
        return {};
    }
    const int frame = halfStep ? ltc.frames * 2 : ltc.frames;
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(ltc.hours, 2, 10, QLatin1Char('0'))
        .arg(ltc.minutes, 2, 10, QLatin1Char('0'))
        .arg(ltc.seconds, 2, 10, QLatin1Char('0'))
        .arg(ltc.dropFrame ? QLatin1Char(';') : QLatin1Char(':'))
        .arg(frame, 2, 10, QLatin1Char('0'));
}

// "119.88p", "59.94i", "25p": the number before the scan letter; 0 when there is none.
double fpsOf(QStringView text) {
    static const QRegularExpression Rate(QStringLiteral("^(\\d{1,3}(\\.\\d{1,3})?)[pi]?$"));
    const QRegularExpressionMatch match = Rate.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

// Sidecar text is shown in the log: one line, no control characters.
QString attribute(const QXmlStreamReader& reader, QLatin1StringView name) {
    return reader.attributes().value(name).toString().simplified();
}

class Walk {
public:
    explicit Walk(CameraSidecar& facts) : m_facts(facts) {}

    void enter(const QXmlStreamReader& reader) {
        const QStringView name = reader.name();
        if (name == u"LtcChangeTable") {
            m_tcFps = attribute(reader, QLatin1StringView("tcFps")).toInt();
            m_halfStep = attribute(reader, QLatin1StringView("halfStep")) == QStringLiteral("true");
            m_inLtcTable = true;
        } else if (name == u"LtcChange" && m_inLtcTable && !m_ltcSeen) {
            m_ltcSeen = true;
            // The first change is the clip's first frame.
            if (attribute(reader, QLatin1StringView("frameCount")).toInt() == 0) {
                m_facts.timecode = startTimecode(attribute(reader, QLatin1StringView("value")),
                                                 m_tcFps, m_halfStep);
                m_facts.timecodeFps = m_facts.timecode.isEmpty() ? 0
                                      : m_halfStep               ? m_tcFps * 2
                                                                 : m_tcFps;
            }
        } else if (name == u"VideoFrame") {
            m_facts.captureFps = fpsOf(attribute(reader, QLatin1StringView("captureFps")));
            m_facts.formatFps = fpsOf(attribute(reader, QLatin1StringView("formatFps")));
        } else if (name == u"Device") {
            m_facts.manufacturer = attribute(reader, QLatin1StringView("manufacturer"));
            m_facts.modelName = attribute(reader, QLatin1StringView("modelName"));
        } else if (name == u"Lens") {
            m_facts.lensModel = attribute(reader, QLatin1StringView("modelName"));
        } else if (name == u"AcquisitionRecord") {
            ++m_acquisitionDepth;
        } else if (name == u"Item" && m_acquisitionDepth > 0) {
            item(attribute(reader, QLatin1StringView("name")),
                 attribute(reader, QLatin1StringView("value")));
        }
    }

    void leave(const QXmlStreamReader& reader) {
        if (reader.name() == u"LtcChangeTable") {
            m_inLtcTable = false;
        } else if (reader.name() == u"AcquisitionRecord") {
            --m_acquisitionDepth;
        }
    }

private:
    void item(const QString& name, const QString& value) {
        if (name == QStringLiteral("CaptureGammaEquation")) {
            m_facts.gamma = value;
        } else if (name == QStringLiteral("CaptureColorPrimaries")) {
            m_facts.gamut = value;
        }
    }

    CameraSidecar& m_facts;
    int m_tcFps = 0;
    bool m_halfStep = false;
    bool m_inLtcTable = false;
    bool m_ltcSeen = false;
    int m_acquisitionDepth = 0;
};

CameraSidecar problemOnly(const QString& path, const QString& problem) {
    CameraSidecar facts;
    facts.path = path;
    facts.problem = problem;
    return facts;
}

} // namespace

CameraSidecar SonySidecar::parse(const QByteArray& xml, const QString& path) {
    CameraSidecar facts;
    facts.path = path;
    Walk walk(facts);
    QXmlStreamReader reader(xml);
    bool rootSeen = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (!std::exchange(rootSeen, true) && reader.name() != u"NonRealTimeMeta") {
                return problemOnly(path, QStringLiteral("is not a NonRealTimeMeta document"));
            }
            walk.enter(reader);
        } else if (reader.isEndElement()) {
            walk.leave(reader);
        }
    }
    if (reader.hasError()) {
        return problemOnly(path, QStringLiteral("is not well-formed XML (line %1: %2)")
                                     .arg(reader.lineNumber())
                                     .arg(reader.errorString()));
    }
    return facts;
}

CameraSidecar SonySidecar::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return problemOnly(path, QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    }
    if (file.size() > LargestSidecar) {
        return problemOnly(
            path, QStringLiteral("is too large for a sidecar (%1 bytes)").arg(file.size()));
    }
    return parse(file.read(LargestSidecar), path);
}

} // namespace Reelprep
