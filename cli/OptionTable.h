#pragma once

#include "JobKind.h"
#include "OutputFormat.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <array>

namespace Reelprep {

// reelprep-cli's options, with their help texts and the values some of them take: the one place
// option names live. Reading a command line (CommandLine), checking it (OptionChecks) and
// writing one back (JobLineOptions) all go through a table. Pure; no output of its own.
class OptionTable {
public:
    // An option that may carry a value after "=" ("--hq=dnxhr", "--lq-subdir=Proxy") or stand
    // alone ("--hq"): QCommandLineParser has no such option, so the value goes to a hidden one.
    struct OptionalValue {
        QCommandLineOption option; // "--hq"
        QCommandLineOption value;  // "--hq-format=NAME"
    };
    // "--copy=NAME", "--hq=NAME" and "--lq=NAME" name the output's format; "--hq" alone takes
    // the kind's default.
    struct FormatOption : OptionalValue {
        JobKind kind;
        QString what; // "HQ"

        // The format NAME names for this option's kind, or nullptr.
        const OutputFormat* named(const QString& name) const;
    };

    // The values --lq-name, --verify, --jobs and --segments take.
    static inline const QString NamedAsClip = QStringLiteral("clip");
    static inline const QString NamedWithSuffix = QStringLiteral("lq");
    static inline const QString VerifyFrames = QStringLiteral("frames");
    static inline const QString AutomaticJobs = QStringLiteral("auto");
    static inline const QString NoSegments = QStringLiteral("off");
    // The most segments a job line's job is cut into.
    static constexpr int MostSegments = 100;

    OptionTable();

    // Every option, and the PATH argument, in the order --help lists them; after the parser's
    // own --help and --version.
    void addTo(QCommandLineParser& parser) const;

    // "--hq=X" as "--hq --hq-format=X", as the parser reads it, up to a "--" after which every
    // argument is a PATH.
    QStringList withOptionalValuesSplit(const QStringList& arguments) const;

    // Copy, HQ and LQ, in that order.
    std::array<const FormatOption*, 3> formatOptions() const { return {&copy, &hq, &lq}; }
    // The format option named `name` ("copy", "hq" or "lq", in either case), or nullptr.
    const FormatOption* formatOption(const QString& name) const;

    // "copy": the option's long name.
    static QString longName(const QCommandLineOption& option);
    // "--copy": the option as written on a command line, by its long name.
    static QString written(const QCommandLineOption& option);
    // "--output-dir=/v/out": one argument whatever the value holds (spaces, a leading "-"),
    // read back by the parser as that value.
    static QString written(const QCommandLineOption& option, const QString& value);

    FormatOption copy;
    FormatOption hq;
    FormatOption lq;
    QCommandLineOption forEditor; // --for NAME: an EditorTarget
    QCommandLineOption lqName;
    QCommandLineOption lqLut;
    QCommandLineOption noAudio;
    OptionalValue hqSubdir;
    OptionalValue lqSubdir;
    QCommandLineOption outputDir;
    QCommandLineOption overwrite;
    QCommandLineOption decodeOnce;
    QCommandLineOption verify;
    QCommandLineOption keepHashes;
    QCommandLineOption recursive;
    QCommandLineOption noJoin;
    QCommandLineOption listJobs;
    QCommandLineOption quiet;
    QCommandLineOption verbose;
    QCommandLineOption jobs;
    QCommandLineOption segments;
    QCommandLineOption segment;
    QCommandLineOption log;
    QCommandLineOption watch;
    QCommandLineOption newOnly;
    QCommandLineOption quietPeriod;
    QCommandLineOption offload;
    QCommandLineOption offloadTo;
    QCommandLineOption roll;
    QCommandLineOption stallTimeout;
    QCommandLineOption listFormats;
    QCommandLineOption verifyOffload;

private:
    std::array<const OptionalValue*, 5> optionalValues() const;
};

} // namespace Reelprep
