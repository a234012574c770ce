#include "JobListWriter.h"

#include "JobLineOptions.h"
#include "JobTable.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <iterator>

namespace Reelprep {

namespace {

const QChar LineBreak = QLatin1Char('\n');

// Characters that mean nothing to sh anywhere in a word ("~" does after "=" in bash).
bool plainWord(const QString& text) {
    static const QRegularExpression Plain(QStringLiteral("^[A-Za-z0-9_./=:,+@%-]+$"));
    return Plain.match(text).hasMatch();
}

QString singleQuoted(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Option values are outside input as much as the path is (a folder on a card named
// "Day 1;touch x"): every argument is quoted alike.
QString commandLine(const QStringList& arguments) {
    QStringList words;
    for (const QString& argument : arguments) {
        words << JobListWriter::shellWord(argument);
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

bool JobListWriter::print(std::FILE* stream, const QList<Job>& jobs, const CliOptions& options,
                          StatusPrinter& problems) {
    QList<Job> runnable;
    for (const Job& job : jobs) {
        if (job.setupError.isEmpty()) {
            runnable << job;
        } else {
            problems.problem(QStringLiteral("Left out: %1: %2").arg(job.output, job.setupError));
        }
    }
    QByteArray text;
    for (const QString& line : lines(QCoreApplication::applicationFilePath(), runnable, options)) {
        text += (line + LineBreak).toLocal8Bit();
    }
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stream);
    std::fflush(stream);
    return runnable.size() == jobs.size();
}

QStringList JobListWriter::lines(const QString& program, const QList<Job>& jobs,
                                 const CliOptions& options) {
    // A later part's jobs stand by for a part that does not continue its recording: the line of
    // the recording's first part names every part, and its run makes them where they are needed.
    QList<Job> lineJobs;
    std::copy_if(jobs.begin(), jobs.end(), std::back_inserter(lineJobs),
                 [](const Job& job) { return !job.standsBy(); });
    QStringList result;
    for (qsizetype first = 0; first < lineJobs.size();) {
        // With decode once, one line runs all of a file's jobs.
        const qsizetype count =
            options.runSettings.decodeOnce ? sameInputJobs(lineJobs, first) : qsizetype(1);
        const QList<Job> lined = lineJobs.mid(first, count);
        const QStringList jobOptions = count > 1 ? JobLineOptions::ofFileJobs(lined, options)
                                                 : JobLineOptions::ofJob(lined.first(), options);
        const QStringList input =
            QStringList{QStringLiteral("--"), lined.first().input} + lined.first().laterParts;
        for (const QStringList& segment : JobLineOptions::segmentsOf(lined.first(), options)) {
            result << commandLine(QStringList{program} + jobOptions + segment + input);
        }
        first += count;
    }
    return result;
}

// A command substitution drops trailing line breaks, so each run of them is printed together
// with the text that follows it.
QString JobListWriter::shellWord(const QString& text) {
    if (plainWord(text)) {
        return text;
    }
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
