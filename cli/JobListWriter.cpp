#include "JobListWriter.h"

#include "CommandLine.h"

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
    for (const Job& job : jobs) {
        const QStringList words = QStringList{shellWord(program)} +
                                  CommandLine::singleJobOptions(job, options) +
                                  QStringList{QStringLiteral("--"), shellWord(job.input)};
        result << words.join(QLatin1Char(' '));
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
