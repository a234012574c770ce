#include "OptionChecks.h"

#include "CubeLut.h"
#include "EditorTarget.h"
#include "FormatLists.h"
#include "SubDirectoryName.h"

namespace Reelprep {

namespace {

using Table = OptionTable;

// "unknown HQ format "x264" (huffyuv, ffvhuff, dnxhr, prores or ffv1)", or empty.
QString unknownFormat(const QCommandLineParser& parser, const Table::FormatOption& option) {
    if (!parser.isSet(option.value) || option.named(parser.value(option.value)) != nullptr) {
        return {};
    }
    return QStringLiteral("unknown %1 format \"%2\" (%3)")
        .arg(option.what, parser.value(option.value), FormatLists::names(option.kind));
}

// Why the sub-folder NAME cannot be used, or empty.
QString unusableName(const QCommandLineParser& parser, const Table::OptionalValue& subdir,
                     const QString& what) {
    return parser.isSet(subdir.value)
               ? SubDirectoryName::parse(parser.value(subdir.value)).problem(what)
               : QString();
}

QString unknownNaming(const QCommandLineParser& parser, const Table& o) {
    const QString value = parser.value(o.lqName);
    if (!parser.isSet(o.lqName) || value == Table::NamedAsClip || value == Table::NamedWithSuffix) {
        return {};
    }
    return QStringLiteral("%1 takes %2 or %3, not \"%4\"")
        .arg(Table::written(o.lqName), Table::NamedWithSuffix, Table::NamedAsClip, value);
}

// Why the LUT cannot be used, or empty: it is read now, before anything is written.
QString lutProblem(const QCommandLineParser& parser, const Table& o) {
    if (!parser.isSet(o.lqLut)) {
        return {};
    }
    if (!parser.isSet(o.lq.option)) {
        return QStringLiteral("%1 goes with %2")
            .arg(Table::written(o.lqLut), Table::written(o.lq.option));
    }
    const QString lut = parser.value(o.lqLut);
    const QString problem = CubeLut::problemWith(lut);
    return problem.isEmpty()
               ? QString()
               : QStringLiteral("%1: the LUT \"%2\" %3").arg(Table::written(o.lqLut), lut, problem);
}

QString unknownEditor(const QCommandLineParser& parser, const Table& o) {
    const QString value = parser.value(o.forEditor);
    if (!parser.isSet(o.forEditor) || editorTargetIds().contains(value, Qt::CaseInsensitive)) {
        return {};
    }
    return QStringLiteral("%1 takes %2, not \"%3\"")
        .arg(Table::written(o.forEditor), editorTargetIds().join(QStringLiteral(", ")), value);
}

// Why --verify and --keep-hashes cannot be taken as given, or empty.
QString verifyProblem(const QCommandLineParser& parser, const Table& o) {
    if (parser.isSet(o.verify) && parser.value(o.verify) != Table::VerifyFrames) {
        return QStringLiteral("%1 takes %2, not \"%3\"")
            .arg(Table::written(o.verify), Table::VerifyFrames, parser.value(o.verify));
    }
    if (parser.isSet(o.keepHashes) && !parser.isSet(o.verify)) {
        return QStringLiteral("%1 goes with %2")
            .arg(Table::written(o.keepHashes), Table::written(o.verify, Table::VerifyFrames));
    }
    return {};
}

// Why a count such as --stall-timeout's, in `unit`, cannot be taken, or empty.
QString notFromZero(const QCommandLineParser& parser, const QCommandLineOption& option,
                    const QString& unit) {
    bool isNumber = false;
    if (!parser.isSet(option) || (parser.value(option).toInt(&isNumber) >= 0 && isNumber)) {
        return {};
    }
    return QStringLiteral("%1 takes %2 from 0 up, not \"%3\"")
        .arg(Table::written(option), unit, parser.value(option));
}

// Why the PATHs, --watch and the options that go with it do not fit together, or empty.
QString watchProblem(const QCommandLineParser& parser, const Table& o) {
    const bool hasPaths = !parser.positionalArguments().isEmpty();
    if (!parser.isSet(o.watch)) {
        for (const QCommandLineOption* option : {&o.newOnly, &o.quietPeriod}) {
            if (parser.isSet(*option)) {
                return QStringLiteral("%1 goes with %2")
                    .arg(Table::written(*option), Table::written(o.watch));
            }
        }
        return hasPaths || parser.isSet(o.offload) || parser.isSet(o.verifyOffload)
                   ? QString()
                   : QStringLiteral("no PATH given");
    }
    if (hasPaths) {
        return QStringLiteral("%1 takes its folder alone, without PATHs")
            .arg(Table::written(o.watch));
    }
    return notFromZero(parser, o.quietPeriod, QStringLiteral("milliseconds"));
}

QString offloadProblem(const QCommandLineParser& parser, const Table& o) {
    if (!parser.isSet(o.offload)) {
        for (const QCommandLineOption* option : {&o.offloadTo, &o.roll}) {
            if (parser.isSet(*option)) {
                return QStringLiteral("%1 goes with %2")
                    .arg(Table::written(*option), Table::written(o.offload));
            }
        }
        return {};
    }
    const qsizetype destinations = parser.values(o.offloadTo).size();
    if (destinations < 1 || destinations > 2) {
        return QStringLiteral("%1 takes one or two %2 folders")
            .arg(Table::written(o.offload), Table::written(o.offloadTo));
    }
    if (!parser.positionalArguments().isEmpty() || parser.isSet(o.watch) ||
        parser.isSet(o.listJobs)) {
        return QStringLiteral("%1 takes its card alone, without PATHs, %2 or %3")
            .arg(Table::written(o.offload), Table::written(o.watch), Table::written(o.listJobs));
    }
    return {};
}

// Why --verify-offload does not fit with the PATHs or --watch, or empty.
QString verifyOffloadProblem(const QCommandLineParser& parser, const Table& o) {
    if (!parser.isSet(o.verifyOffload) ||
        (parser.positionalArguments().isEmpty() && !parser.isSet(o.watch))) {
        return {};
    }
    return QStringLiteral("%1 takes its roll alone, without PATHs or %2")
        .arg(Table::written(o.verifyOffload), Table::written(o.watch));
}

QString jobsProblem(const QCommandLineParser& parser, const Table& o) {
    const QString value = parser.value(o.jobs);
    bool isNumber = false;
    if (!parser.isSet(o.jobs) || value == Table::AutomaticJobs ||
        (value.toInt(&isNumber) >= 1 && isNumber)) {
        return {};
    }
    return QStringLiteral("%1 takes a number from 1 up, or %2, not \"%3\"")
        .arg(Table::written(o.jobs), Table::AutomaticJobs, value);
}

QString segmentsValueProblem(const QCommandLineParser& parser, const Table& o) {
    const QString value = parser.value(o.segments);
    bool isNumber = false;
    if (!parser.isSet(o.segments) || value == Table::AutomaticJobs || value == Table::NoSegments ||
        (value.toInt(&isNumber) >= 1 && isNumber)) {
        return {};
    }
    return QStringLiteral("%1 takes a number from 1 up, %2 or %3, not \"%4\"")
        .arg(Table::written(o.segments), Table::AutomaticJobs, Table::NoSegments, value);
}

// A segment count as --segments and --segment take it: 2 up to MostSegments.
bool segmentCount(const QString& text, int& count) {
    bool isNumber = false;
    count = text.toInt(&isNumber);
    return isNumber && count >= 2 && count <= Table::MostSegments;
}

// Why the outputs asked for cannot be cut into segments, or empty: only a format whose every
// frame is coded alone can be.
QString notIntraFrame(const QCommandLineParser& parser, const Table& o,
                      const QCommandLineOption& option) {
    for (const Table::FormatOption* kind : o.formatOptions()) {
        const bool asked = parser.isSet(kind->option) ||
                           (kind->kind == JobKind::Plain && !parser.isSet(o.hq.option) &&
                            !parser.isSet(o.lq.option));
        const OutputFormat* format = parser.isSet(kind->value)
                                         ? kind->named(parser.value(kind->value))
                                         : &defaultOutputFormat(kind->kind);
        if (asked && format != nullptr && !format->intraFrame) {
            return QStringLiteral("%1 takes outputs in the intra-frame formats (%2), not %3 %4")
                .arg(Table::written(option), FormatLists::intraFrameNames(), kind->what,
                     format->id);
        }
    }
    return {};
}

// Why --segments N with --list-jobs cannot be taken, or empty.
QString listedSegmentsProblem(const QCommandLineParser& parser, const Table& o) {
    // A job list's count of lines per job: from 2 up to MostSegments, a file's jobs apart.
    bool isNumber = false;
    const int listed = parser.value(o.segments).toInt(&isNumber);
    if (parser.isSet(o.listJobs) && isNumber && listed >= 2) {
        if (listed > Table::MostSegments) {
            return QStringLiteral("%1 with %2 takes a number up to %3, not %4")
                .arg(Table::written(o.segments), Table::written(o.listJobs),
                     QString::number(Table::MostSegments), QString::number(listed));
        }
        if (parser.isSet(o.decodeOnce)) {
            return QStringLiteral("%1 with %2 does not go with %3")
                .arg(Table::written(o.segments), Table::written(o.listJobs),
                     Table::written(o.decodeOnce));
        }
    }
    return {};
}

// Why --segment K/N cannot be taken, or empty.
QString segmentShareProblem(const QCommandLineParser& parser, const Table& o) {
    if (!parser.isSet(o.segment)) {
        return {};
    }
    int count = 0;
    const QStringList share = parser.value(o.segment).split(QLatin1Char('/'));
    bool isNumber = false;
    const int index = share.value(0).toInt(&isNumber);
    if (share.size() != 2 || !isNumber || !segmentCount(share.at(1), count) || index < 1 ||
        index > count) {
        return QStringLiteral("%1 takes K/N, segment K of N (N from 2 to %2), not \"%3\"")
            .arg(Table::written(o.segment), QString::number(Table::MostSegments),
                 parser.value(o.segment));
    }
    for (const QCommandLineOption* apart : {&o.listJobs, &o.watch, &o.decodeOnce, &o.segments}) {
        if (parser.isSet(*apart)) {
            return QStringLiteral("%1 does not go with %2")
                .arg(Table::written(o.segment), Table::written(*apart));
        }
    }
    return notIntraFrame(parser, o, o.segment);
}

} // namespace

QString OptionChecks::runProblem(const QCommandLineParser& parser, const OptionTable& table) {
    for (const QString& problem :
         {unknownFormat(parser, table.copy), unknownFormat(parser, table.hq),
          unknownFormat(parser, table.lq),
          unusableName(parser, table.hqSubdir, QStringLiteral("The HQ sub-folder name")),
          unusableName(parser, table.lqSubdir, QStringLiteral("The LQ sub-folder name")),
          unknownNaming(parser, table), unknownEditor(parser, table), lutProblem(parser, table),
          verifyProblem(parser, table), verifyOffloadProblem(parser, table),
          watchProblem(parser, table), offloadProblem(parser, table),
          notFromZero(parser, table.stallTimeout, QStringLiteral("seconds")),
          jobsProblem(parser, table), segmentsValueProblem(parser, table),
          listedSegmentsProblem(parser, table), segmentShareProblem(parser, table)}) {
        if (!problem.isEmpty()) {
            return problem;
        }
    }
    return {};
}

QString OptionChecks::listFormatsProblem(const QCommandLineParser& parser,
                                         const OptionTable& table) {
    const QString kind = parser.value(table.listFormats);
    if (table.formatOption(kind) != nullptr) {
        return {};
    }
    return QStringLiteral("%1 takes %2, not \"%3\"")
        .arg(Table::written(table.listFormats), FormatLists::kinds(table), kind);
}

} // namespace Reelprep
