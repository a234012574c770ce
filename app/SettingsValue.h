#pragma once

#include <QMetaType>
#include <QVariant>
#include <optional>

namespace Reelprep {

// A value read back from the settings file as the type of the control it is for (a check box's
// bool, a spin box's int), or nothing when it is not plainly of that type: text files hold
// every value as text, so "yes" must not become true nor "7x" become 7. WindowSettings reads
// each remembered control through it. Pure, Qt Core only, any thread.
std::optional<QVariant> strictlyConverted(const QVariant& stored, QMetaType type);

} // namespace Reelprep
