// A camera's sidecar as it lies beside the clip, read by SonySidecar: a document it sets aside
// gives only its problem, and what it takes is in the plain forms the notes and the tags expect
// (a timecode HH:MM:SS:FF with the rate it counts at, at most 120, rates from 0 up, one-line
// texts).
#include "FuzzCheck.h"
#include "SonySidecar.h"

#include <QByteArray>
#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

using namespace Reelprep;

namespace {

bool oneLine(const QString& text) {
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
           text == text.trimmed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    const CameraSidecar facts = SonySidecar::parse(xml, QStringLiteral("C0001M01.XML"));
    if (!facts.problem.isEmpty()) {
        fuzzCheck(facts.timecode.isEmpty() && facts.cameraName().isEmpty() &&
                      facts.lensModel.isEmpty() && facts.gamma.isEmpty() && facts.captureFps == 0.0,
                  "nothing taken from a document set aside");
        return 0;
    }
    static const QRegularExpression Timecode(
        QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d[:;]([0-9]|1[01])?\\d$"));
    fuzzCheck(facts.timecode.isEmpty() || Timecode.match(facts.timecode).hasMatch(),
              "a timecode in its plain form");
    fuzzCheck(facts.timecode.isEmpty() == (facts.timecodeFps == 0) && facts.timecodeFps <= 120,
              "a timecode's rate with it, at most 120");
    fuzzCheck(facts.captureFps >= 0.0 && facts.formatFps >= 0.0, "rates from 0 up");
    for (const QString& text :
         {facts.manufacturer, facts.modelName, facts.lensModel, facts.gamma, facts.gamut}) {
        fuzzCheck(oneLine(text), "texts on one line");
    }
    return 0;
}
