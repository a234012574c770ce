#pragma once

#include <QList>
#include <QString>
#include <QTextStream>

// How the benchmarks summarise and print what they measured: medians of several runs, and one
// line per figure that says whether its goal is met. Plain functions; any thread.
namespace Figures {

// The value below which `fraction` of the values lie, interpolated between neighbours;
// 0 for no values.
double quantile(QList<double> values, double fraction);
// The middle value: quantile(values, 0.5).
double median(const QList<double>& values);

// Prints "name: value unit" and returns true.
bool report(const QString& name, double value, const QString& unit);
// Prints "name: value unit (goal <= goal: met|MISSED)" and returns whether it is met.
bool reportAtMost(const QString& name, double value, double goal, const QString& unit = {});
// Prints "name: value unit (goal >= goal: met|MISSED)" and returns whether it is met.
bool reportAtLeast(const QString& name, double value, double goal, const QString& unit = {});

// The first three fields of /proc/loadavg: the load over 1, 5 and 15 minutes; "?" unread.
QString loadAverage();

// Standard output for a benchmark's own lines, with three decimals; flush with Qt::endl.
QTextStream& out();

// The count the command-line argument at `position` asks for (the first by default: the
// number of runs), or `fallback`.
int runCount(int argc, char* argv[], int fallback, int position = 1);

} // namespace Figures
