#include "CameraSidecar.h"

#include <QStringList>

namespace Reelprep {

QString CameraSidecar::cameraName() const {
    QStringList parts;
    if (!manufacturer.isEmpty()) {
        parts << manufacturer;
    }
    if (!modelName.isEmpty()) {
        parts << modelName;
    }
    return parts.join(QLatin1Char(' '));
}

bool CameraSidecar::slowMotion() const {
    // 23.98p against 24p and the like are one rate told two ways.
    return formatFps > 0.0 && captureFps > formatFps * 1.01;
}

bool CameraSidecar::logGamma() const {
    return gamma.contains(QStringLiteral("log"), Qt::CaseInsensitive);
}

} // namespace Reelprep
