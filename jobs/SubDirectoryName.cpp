#include "SubDirectoryName.h"

namespace Reelprep {

namespace {

const QChar Slash = QLatin1Char('/');

QString problemOf(const QString& name) {
    if (name.isEmpty()) {
        return QStringLiteral("is empty.");
    }
    if (name.contains(Slash)) {
        return QStringLiteral("must be a single folder name, without \"/\" inside it.");
    }
    if (name == QStringLiteral(".") || name == QStringLiteral("..")) {
        return QStringLiteral("cannot be \".\" or \"..\".");
    }
    if (name.front().isSpace() || name.back().isSpace()) {
        return QStringLiteral("must not begin or end with a space.");
    }
    return {};
}

} // namespace

SubDirectoryName SubDirectoryName::parse(const QString& typed) {
    const QString name = typed.endsWith(Slash) ? typed.chopped(1) : typed;
    SubDirectoryName parsed;
    parsed.m_problem = problemOf(name);
    if (parsed.m_problem.isEmpty()) {
        parsed.m_name = name;
    }
    return parsed;
}

QString SubDirectoryName::problem(const QString& what) const {
    return m_problem.isEmpty() ? QString() : what + QLatin1Char(' ') + m_problem;
}

} // namespace Reelprep
