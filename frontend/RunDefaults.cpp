#include "RunDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Reelprep {

namespace {

bool isProgram(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

RunSettings RunDefaults::settings() {
    RunSettings settings;
    settings.probeHelperProgram = probeHelper();
    return settings;
}

QString RunDefaults::probeHelper() {
    QString installed = QCoreApplication::applicationDirPath() +
                        QStringLiteral("/" REELPREP_PROBE_HELPER_FROM_BINDIR);
    if (isProgram(installed)) {
        return installed;
    }
    const QString built = QStringLiteral(REELPREP_PROBE_HELPER_BUILT);
    return isProgram(built) ? built : QString();
}

} // namespace Reelprep
