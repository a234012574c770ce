#include "FormatLists.h"

#include "FolderListing.h"
#include "OutputFormat.h"

namespace Reelprep {

namespace {

// "a, b or c"
QString alternatives(QStringList names) {
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// One line per format of the option's kind: its name, what it writes, the default marked.
QString formatList(const OptionTable::FormatOption& option) {
    QString list =
        QStringLiteral("%1 formats (%2):\n")
            .arg(option.what, OptionTable::written(option.option, QStringLiteral("NAME")));
    const OutputFormat& first = defaultOutputFormat(option.kind);
    for (const OutputFormat* format : outputFormatsOf(option.kind)) {
        list += QStringLiteral("  %1 %2 in .%3%4\n")
                    .arg(format->id, -13)
                    .arg(format->label, format->extension,
                         format == &first ? QStringLiteral(" (default)") : QString());
    }
    return list;
}

} // namespace

QStringList FormatLists::ids(JobKind kind) {
    QStringList ids;
    for (const OutputFormat* format : outputFormatsOf(kind)) {
        ids << format->id;
    }
    return ids;
}

QString FormatLists::names(JobKind kind) {
    return alternatives(ids(kind));
}

QString FormatLists::intraFrameNames() {
    QStringList names;
    for (const OutputFormat& format : outputFormats()) {
        if (format.intraFrame) {
            names << format.id;
        }
    }
    return alternatives(names);
}

QString FormatLists::kinds(const OptionTable& table) {
    QStringList kinds;
    for (const OptionTable::FormatOption* option : table.formatOptions()) {
        kinds << OptionTable::longName(option->option);
    }
    return alternatives(kinds);
}

QString FormatLists::helpDescription(const OptionTable& table) {
    QStringList lists;
    for (const OptionTable::FormatOption* option : table.formatOptions()) {
        lists << formatList(*option);
    }
    return QStringLiteral("Prepares camera files for video editing with ffmpeg, as the Reelprep "
                          "window does.\nEach PATH is a folder (its video files %1) or a video "
                          "file.\nOutputs that exist are skipped.\n\n")
               .arg(FolderListing::listedExtensions()) +
           lists.join(QLatin1Char('\n')) +
           QStringLiteral("\n"
                          "Exit status:\n"
                          "  0    every job done or skipped, or nothing to do\n"
                          "  1    a job failed, a PATH could not be used, or the run could not "
                          "start;\n"
                          "       with --watch: DIR could not be watched or went away;\n"
                          "       with --verify-offload: a file missing, changed or new, or no "
                          "manifest;\n"
                          "       with --offload: a file could not be read, written or verified, "
                          "or differs in the roll\n"
                          "  2    usage error; nothing was done\n"
                          "  130  interrupted (SIGINT, SIGTERM or SIGHUP): every running ffmpeg "
                          "was ended and its\n"
                          "       partial file removed");
}

} // namespace Reelprep
