#include "RollCheck.h"

#include "RollVerification.h"

#include <QDir>
#include <QFileInfo>

namespace Reelprep {

namespace {

void printLine(std::FILE* out, const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
    std::fflush(out);
}

void printFiles(std::FILE* out, const RollVerification::Report& report) {
    for (const RollVerification::Failure& failure : report.failed)
        printLine(out, QStringLiteral("changed: ") + failure.path + QStringLiteral(": ") +
                           failure.reason);
    for (const QString& path : report.missing)
        printLine(out, QStringLiteral("missing: ") + path);
    for (const QString& path : report.added)
        printLine(out, QStringLiteral("new: ") + path);
}

} // namespace

ExitStatus RollCheck::verify(const QString& rollFolder, std::FILE* out, StatusPrinter& printer) {
    const QString roll = QDir::cleanPath(QFileInfo(rollFolder).absoluteFilePath());
    const RollVerification::Report report = RollVerification::run(roll);
    printFiles(out, report);
    if (!report.error.isEmpty()) {
        printer.problem(QStringLiteral("reelprep-cli: ") + report.error);
        return ExitFailure;
    }
    const QString outcome =
        QStringLiteral("%1 of %2 files verified; %3 changed, %4 missing, %5 new. Sealed in %6.")
            .arg(QString::number(report.verified.size()),
                 QString::number(report.verified.size() + report.failed.size() +
                                 report.missing.size()),
                 QString::number(report.failed.size()), QString::number(report.missing.size()),
                 QString::number(report.added.size()), report.generationPath);
    if (report.passed()) {
        printer.note(outcome);
        return ExitSuccess;
    }
    printer.problem(outcome);
    return ExitFailure;
}

} // namespace Reelprep
