#include "JobListWriter.h"

#include "CommandLine.h"
#include "JobTable.h"

namespace Reelprep {

namespace {

const QChar LineBreak = QLatin1Char('\n');

QString singleQuoted(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

QStringList JobListWriter::lines(const QString& program, const QList<Job>& jobs,
                                 const CliOptions& options) {
    QStringList result;
    for (qsizetype first = 0; first < jobs.size();) {
        // With decode once, one line runs all of a file's jobs.
        const qsizetype count =
            options.runSettings.decodeOnce ? sameInputJobs(jobs, first) : qsizetype(1);
        const QList<Job> lined = jobs.mid(first, count);
        const QStringList words =
            QStringList{shellWord(program)} +
            (count > 1 ? CommandLine::fileJobsOptions(lined, options)
                       : CommandLine::singleJobOptions(lined.first(), options)) +
            QStringList{QStringLiteral("--"), shellWord(lined.first().input)};
        result << words.join(QLatin1Char(' '));
        first += count;
    }
    return result;
}

// A command substitution drops trailing line breaks, so each run of them is printed together
// with the text that follows it.
QString JobListWriter::shellWord(const QString& text) {
    qsizetype start = text.indexOf(LineBreak);
    if (start < 0) {
        return singleQuoted(text);
    }
    QString word = singleQuoted(text.left(start));
    while (start < text.size()) {
        qsizetype restStart = start;
        while (restStart < text.size() && text.at(restStart) == LineBreak) {
            ++restStart;
        }
        qsizetype next = text.indexOf(LineBreak, restStart);
        if (next < 0) {
            next = text.size();
        }
        word += QStringLiteral("\"$(printf '%1%s' %2)\"")
                    .arg(QStringLiteral("\\n").repeated(restStart - start),
                         singleQuoted(text.mid(restStart, next - restStart)));
        start = next;
    }
    return word;
}

} // namespace Reelprep
