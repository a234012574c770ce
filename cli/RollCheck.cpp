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

} // namespace

ExitStatus RollCheck::verify(const QString& rollFolder, std::FILE* out, StatusPrinter& printer) {
    const QString roll = QDir::cleanPath(QFileInfo(rollFolder).absoluteFilePath());
    const RollVerification::Report report = RollVerification::run(roll);
    for (const QString& line : report.fileLines()) {
        printLine(out, line);
    }
    if (!report.error.isEmpty()) {
        printer.problem(QStringLiteral("reelprep-cli: ") + report.error);
        return ExitFailure;
    }
    if (report.passed()) {
        printer.note(report.summary());
        return ExitSuccess;
    }
    printer.problem(report.summary());
    return ExitFailure;
}

} // namespace Reelprep
