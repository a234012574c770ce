#include "SettingsValue.h"

#include <QString>

namespace Reelprep {

std::optional<QVariant> strictlyConverted(const QVariant& stored, QMetaType type) {
    if (stored.metaType() == type) {
        return stored;
    }
    if (stored.metaType() != QMetaType::fromType<QString>()) {
        return std::nullopt;
    }
    const QString text = stored.toString();
    bool ok = false;
    switch (type.id()) {
    case QMetaType::Bool:
        if (text == QStringLiteral("true") || text == QStringLiteral("false")) {
            return QVariant(text == QStringLiteral("true"));
        }
        return std::nullopt;
    case QMetaType::Int: {
        const int number = text.toInt(&ok);
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace Reelprep
