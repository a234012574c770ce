#include "OptionTable.h"

#include "CliOptions.h"
#include "EditorTarget.h"
#include "OutputNames.h"
#include "engine/RunSettings.h"

#include <algorithm>
#include <chrono>

namespace Reelprep {

namespace {

// `option` with the hidden option that carries its value: "hq" with "hq-format".
OptionTable::OptionalValue withValue(const QCommandLineOption& option, const QString& valueName,
                                     const QString& valueDescription) {
    QCommandLineOption value{valueName, valueDescription, QStringLiteral("NAME")};
    value.setFlags(QCommandLineOption::HiddenFromHelp);
    return {option, value};
}

// The option that makes the kind's outputs, `what` in messages: "HQ".
OptionTable::FormatOption forKind(JobKind kind, const QString& what,
                                  const QCommandLineOption& option, const QString& valueName,
                                  const QString& valueDescription) {
    return {withValue(option, valueName, valueDescription), kind, what};
}

} // namespace

const OutputFormat* OptionTable::FormatOption::named(const QString& name) const {
    const OutputFormat* format = findOutputFormat(name);
    return format != nullptr && format->kind == kind ? format : nullptr;
}

OptionTable::OptionTable()
    : copy{forKind(JobKind::Plain, QStringLiteral("Copy"),
                   {QStringLiteral("copy"),
                    QStringLiteral("Plain copy of the video stream (the default when no "
                                   "output is named); --copy=NAME picks its container "
                                   "(below).")},
                   QStringLiteral("copy-format"), QStringLiteral("Copy container."))},
      hq{forKind(JobKind::HQ, QStringLiteral("HQ"),
                 {QStringLiteral("hq"),
                  QStringLiteral("HQ file for editing; --hq=NAME picks its format (below).")},
                 QStringLiteral("hq-format"), QStringLiteral("HQ format."))},
      lq{forKind(
          JobKind::LQ, QStringLiteral("LQ"),
          {QStringLiteral("lq"), QStringLiteral("LQ proxy; --lq=NAME picks its format (below).")},
          QStringLiteral("lq-format"), QStringLiteral("LQ format."))},
      forEditor{QStringLiteral("for"),
                QStringLiteral("Prepare the outputs for an editor, as the window's \"Prepare "
                               "for\" does: its outputs, formats, proxy folder and names and "
                               "48 kHz sound (the options given beside it win), and a note on "
                               "each output it cannot read."),
                editorTargetIds().join(QLatin1Char('|'))},
      lqName{QStringLiteral("lq-name"),
             QStringLiteral("LQ file names: lq for clip_lq.EXT (the default), clip for the "
                            "clip's own name in the LQ sub-folder (%1clip.EXT, or "
                            "--lq-subdir=NAME), where editors look for a proxy.")
                 .arg(LQSubDirectory),
             QStringLiteral("lq|clip")},
      lqLut{QStringLiteral("lq-lut"),
            QStringLiteral("Give the LQ outputs the look of the 3D LUT in FILE (.cube), as a "
                           "log clip's proxies need; never the HQ outputs or the copy. A LUT "
                           "that cannot be read stops the run before anything is written."),
            QStringLiteral("FILE")},
      noAudio{QStringLiteral("no-audio"), QStringLiteral("Outputs without audio.")},
      hqSubdir{withValue({QStringLiteral("hq-subdir"),
                          QStringLiteral("HQ files go to %1 beside the input, or to the folder "
                                         "--hq-subdir=NAME names.")
                              .arg(HQSubDirectory)},
                         QStringLiteral("hq-subdir-name"), QStringLiteral("HQ sub-folder."))},
      lqSubdir{withValue({QStringLiteral("lq-subdir"),
                          QStringLiteral("LQ files go to %1 beside the input, or to the folder "
                                         "--lq-subdir=NAME names.")
                              .arg(LQSubDirectory)},
                         QStringLiteral("lq-subdir-name"), QStringLiteral("LQ sub-folder."))},
      outputDir{QStringLiteral("output-dir"),
                QStringLiteral("Outputs under DIR, in a folder named as each folder given, "
                               "keeping the paths below it; a file given on its own goes "
                               "straight into DIR (default: beside each input)."),
                QStringLiteral("DIR")},
      overwrite{QStringLiteral("overwrite"),
                QStringLiteral("Replace existing outputs once the new file is complete and "
                               "checked.")},
      decodeOnce{QStringLiteral("decode-once"),
                 QStringLiteral("One ffmpeg per file reads it once and writes all its outputs "
                                "(plain, HQ, LQ), instead of one ffmpeg per output.")},
      verify{QStringLiteral("verify"),
             QStringLiteral("With frames: once an output passed its check, decode all of it, "
                            "failing the job on any error, and compare a lossless output's "
                            "frames with the source's, failing it on the first that differs."),
             VerifyFrames},
      keepHashes{QStringLiteral("keep-hashes"),
                 QStringLiteral("With --verify=frames: keep each output's per-frame hashes "
                                "beside it, in OUTPUT.framemd5 (an existing one is left alone "
                                "unless --overwrite).")},
      recursive{{QStringLiteral("r"), QStringLiteral("recursive")},
                QStringLiteral("Folders below too (not hidden ones, %1 or %2).")
                    .arg(HQSubDirectory, LQSubDirectory)},
      noJoin{QStringLiteral("no-join"),
             QStringLiteral("Keep the parts of a recording a camera split (GoPro chapters, 4 GB "
                            "spans, AVCHD streams) apart, each a clip of its own.")},
      listJobs{QStringLiteral("list-jobs"),
               QStringLiteral("Print one sh command per job, each running that job alone, "
                              "instead of running them; with --watch, each file's as it is "
                              "taken.")},
      quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
            QStringLiteral("Report failures only.")},
      verbose{QStringLiteral("verbose"), QStringLiteral("Show ffmpeg's messages too.")},
      jobs{{QStringLiteral("j"), QStringLiteral("jobs")},
           QStringLiteral("Conversions at once: a number, or auto for one per processor core "
                          "(default: 1)."),
           QStringLiteral("N|auto")},
      segments{QStringLiteral("segments"),
               QStringLiteral("Cut a clip whose output codes every frame on its own (the HQ "
                              "formats, DNxHR LB, ProRes Proxy) into N segments encoded at "
                              "once and joined without re-encoding, frame for frame the same "
                              "file; auto (the default) cuts where cores would sit idle, off "
                              "never. With --list-jobs, N (2 to %1) prints N lines for each "
                              "such job, one per segment (--segment), for as many machines.")
                   .arg(MostSegments),
               QStringLiteral("N|auto|off")},
      segment{QStringLiteral("segment"),
              QStringLiteral("Convert only segment K of the N that each clip is cut into, for "
                             "its intra-frame outputs, and join the parts once every segment's "
                             "run has put its part beside the output, on any machine that sees "
                             "it (the lines of --list-jobs --segments N)."),
              QStringLiteral("K/N")},
      log{QStringLiteral("log"),
          QStringLiteral("Append the run's log (ffmpeg's messages) to FILE."),
          QStringLiteral("FILE")},
      watch{QStringLiteral("watch"),
            QStringLiteral("Keep running and convert each video file that appears in DIR (and "
                           "below, with --recursive) once it is complete, and those already "
                           "there; no PATH with it. Ends on SIGINT or SIGTERM (130), or with 1 "
                           "when DIR goes away."),
            QStringLiteral("DIR")},
      newOnly{QStringLiteral("new-only"),
              QStringLiteral("With --watch: leave the files already in DIR alone.")},
      quietPeriod{QStringLiteral("quiet-period"),
                  QStringLiteral("With --watch: how long a new file must be left alone before "
                                 "it is taken, in milliseconds (default: %1).")
                      .arg(DefaultQuietPeriod.count()),
                  QStringLiteral("MS")},
      offload{QStringLiteral("offload"),
              QStringLiteral("Copy the card in CARD off first, to each --to folder, into "
                             "DEST/ROLL/, reading the card once: every copy read back from its "
                             "disk and compared by xxHash64, then the roll sealed with an ASC "
                             "MHL manifest (DEST/ROLL/ascmhl/). Run again, it copies only what "
                             "is not yet there. With --copy, --hq or --lq, the outputs are made "
                             "from the first copy, into DEST/ROLL_prepared/ unless "
                             "--output-dir; no PATH with it."),
              QStringLiteral("CARD")},
      offloadTo{QStringLiteral("to"),
                QStringLiteral("With --offload: a destination folder; give it once or twice."),
                QStringLiteral("DEST")},
      roll{QStringLiteral("roll"),
           QStringLiteral("With --offload: the roll's name (default: the card's volume label, "
                          "or its folder's name)."),
           QStringLiteral("NAME")},
      stallTimeout{
          QStringLiteral("stall-timeout"),
          QStringLiteral("Stop a conversion whose ffmpeg has made no progress for this many "
                         "seconds, and fail its job (default: %1; 0: never).")
              .arg(std::chrono::duration_cast<std::chrono::seconds>(RunSettings{}.stallTimeout)
                       .count()),
          QStringLiteral("SECONDS")},
      listFormats{QStringLiteral("list-formats"),
                  QStringLiteral("Print the names of the copy's containers, or of the HQ or LQ "
                                 "formats, one per line, the default first (for scripts and "
                                 "shell completion)."),
                  QStringLiteral("copy|hq|lq")},
      verifyOffload{QStringLiteral("verify-offload"),
                    QStringLiteral("Read every file of the offloaded roll in ROLL again, from the "
                                   "disk, against the roll's ASC MHL manifest, and seal what was "
                                   "found as its next generation; lists the files missing, "
                                   "changed or new, and exits 1 when there is any. No PATH with "
                                   "it."),
                    QStringLiteral("ROLL")} {}

void OptionTable::addTo(QCommandLineParser& parser) const {
    parser.addOptions({forEditor,
                       copy.option,
                       copy.value,
                       hq.option,
                       hq.value,
                       lq.option,
                       lq.value,
                       lqName,
                       lqLut,
                       noAudio,
                       hqSubdir.option,
                       hqSubdir.value,
                       lqSubdir.option,
                       lqSubdir.value,
                       outputDir,
                       overwrite,
                       decodeOnce,
                       verify,
                       keepHashes,
                       recursive,
                       noJoin,
                       listJobs,
                       quiet,
                       verbose,
                       jobs,
                       segments,
                       segment,
                       log,
                       watch,
                       newOnly,
                       quietPeriod,
                       offload,
                       offloadTo,
                       roll,
                       verifyOffload,
                       stallTimeout,
                       listFormats});
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Folders and video files to convert."),
                                 QStringLiteral("PATH... | %1 DIR").arg(written(watch)));
}

std::array<const OptionTable::OptionalValue*, 5> OptionTable::optionalValues() const {
    return {&copy, &hq, &lq, &hqSubdir, &lqSubdir};
}

QStringList OptionTable::withOptionalValuesSplit(const QStringList& arguments) const {
    const auto optional = optionalValues();
    QStringList result;
    bool pathsOnly = false;
    for (const QString& argument : arguments) {
        pathsOnly = pathsOnly || argument == QStringLiteral("--");
        const auto named =
            std::find_if(optional.begin(), optional.end(), [&](const OptionalValue* given) {
                return argument.startsWith(written(given->option, {}));
            });
        if (pathsOnly || named == optional.end()) {
            result << argument;
            continue;
        }
        const QString option = written((*named)->option);
        result << option << written((*named)->value, argument.mid(option.size() + 1));
    }
    return result;
}

const OptionTable::FormatOption* OptionTable::formatOption(const QString& name) const {
    const auto formats = formatOptions();
    const auto found =
        std::find_if(formats.begin(), formats.end(), [&](const FormatOption* format) {
            return name.compare(longName(format->option), Qt::CaseInsensitive) == 0;
        });
    return found == formats.end() ? nullptr : *found;
}

QString OptionTable::longName(const QCommandLineOption& option) {
    return option.names().constLast();
}

QString OptionTable::written(const QCommandLineOption& option) {
    return QStringLiteral("--") + longName(option);
}

QString OptionTable::written(const QCommandLineOption& option, const QString& value) {
    return written(option) + QLatin1Char('=') + value;
}

} // namespace Reelprep
