#include "Figures.h"

#include <QFile>
#include <QStringList>
#include <algorithm>

namespace Figures {

namespace {

QString formatted(double value) {
    // Three significant decimals for ratios and seconds; large values need none.
    return QString::number(value, 'f', value >= 100 ? 0 : 3);
}

bool printLine(const QString& name, double value, const QString& unit, const QString& goal,
               bool met) {
    QTextStream& out = Figures::out();
    out << name << ": " << formatted(value);
    if (!unit.isEmpty()) {
        out << ' ' << unit;
    }
    if (!goal.isEmpty()) {
        out << " (goal " << goal << ": " << (met ? "met" : "MISSED") << ')';
    }
    out << Qt::endl;
    return met;
}

} // namespace

double quantile(QList<double> values, double fraction) {
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const double position = fraction * double(values.size() - 1);
    const auto below = qsizetype(position);
    const qsizetype above = std::min(below + 1, values.size() - 1);
    return values[below] + (position - double(below)) * (values[above] - values[below]);
}

double median(const QList<double>& values) {
    return quantile(values, 0.5);
}

bool report(const QString& name, double value, const QString& unit) {
    return printLine(name, value, unit, {}, true);
}

bool reportAtMost(const QString& name, double value, double goal, const QString& unit) {
    return printLine(name, value, unit, QStringLiteral("<= ") + formatted(goal), value <= goal);
}

bool reportAtLeast(const QString& name, double value, double goal, const QString& unit) {
    return printLine(name, value, unit, QStringLiteral(">= ") + formatted(goal), value >= goal);
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("?");
    }
    const QStringList fields = QString::fromLatin1(file.readAll()).split(QLatin1Char(' '));
    return fields.mid(0, 3).join(QLatin1Char(' '));
}

QTextStream& out() {
    static QTextStream stream(stdout);
    stream.setRealNumberNotation(QTextStream::FixedNotation);
    stream.setRealNumberPrecision(3);
    return stream;
}

int runCount(int argc, char* argv[], int fallback, int position) {
    const int count = argc > position ? QString::fromLocal8Bit(argv[position]).toInt() : 0;
    return count > 0 ? count : fallback;
}

} // namespace Figures
