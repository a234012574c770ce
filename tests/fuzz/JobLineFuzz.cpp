// A job line read back on any input path, output folder and sub-folder names: the line is one
// line, sh splits it (here a reader of the few forms JobListWriter writes, as sh reads them)
// into words that reelprep-cli's parser turns into the options and the input it was written
// from. After a first byte of flags (the job's kind, formats, sub-folders, naming, audio,
// overwrite), the input's fields are separated by carriage returns, so that each may hold line
// breaks: the input path, the folder its outputs are placed in, the HQ and LQ sub-folder names.
#include "CommandLine.h"
#include "FuzzCheck.h"
#include "JobListWriter.h"
#include "OutputFormat.h"
#include "SubDirectoryName.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>

using namespace Reelprep;

namespace {

// Reads sh's words from a line of bare characters, '...' quotes, backslash escapes, and
// "$(printf '\n...%s' '...')" substitutions. Nothing else may appear: the writer promised it.
class ShWords {
public:
    explicit ShWords(const QString& line) : m_line(line) {}

    QStringList words() {
        QStringList result;
        while (skipSpaces()) {
            result << word();
        }
        return result;
    }

private:
    bool skipSpaces() {
        while (m_at < m_line.size() && m_line.at(m_at) == QLatin1Char(' ')) {
            ++m_at;
        }
        return m_at < m_line.size();
    }

    QChar take() {
        fuzzCheck(m_at < m_line.size(), "a job line's quotes closed");
        return m_line.at(m_at++);
    }

    void expect(const QString& text) {
        fuzzCheck(m_line.mid(m_at, text.size()) == text, "a job line in the forms sh reads");
        m_at += text.size();
    }

    QString singleQuoted() {
        QString text;
        for (QChar c = take(); c != QLatin1Char('\''); c = take()) {
            text += c;
        }
        return text;
    }

    // "$(printf '\n\n%s' 'rest')": the line breaks and the rest.
    QString printed() {
        expect(QStringLiteral("$(printf '"));
        QString breaks;
        while (m_line.mid(m_at, 2) == QStringLiteral("\\n")) {
            breaks += QLatin1Char('\n');
            m_at += 2;
        }
        fuzzCheck(!breaks.isEmpty(), "a substitution only for line breaks");
        expect(QStringLiteral("%s' "));
        // The rest is quoted as any word is, up to the substitution's end.
        QString rest;
        for (QChar c = take(); c != QLatin1Char(')'); c = take()) {
            if (c == QLatin1Char('\'')) {
                rest += singleQuoted();
            } else {
                fuzzCheck(c == QLatin1Char('\\'), "the rest of a line break quoted");
                rest += take();
            }
        }
        expect(QStringLiteral("\""));
        return breaks + rest;
    }

    QString word() {
        QString text;
        while (m_at < m_line.size() && m_line.at(m_at) != QLatin1Char(' ')) {
            const QChar c = take();
            if (c == QLatin1Char('\'')) {
                text += singleQuoted();
            } else if (c == QLatin1Char('\\')) {
                text += take();
            } else if (c == QLatin1Char('"')) {
                text += printed();
            } else {
                fuzzCheck(QStringLiteral("|&;<>()$`\"*?[#~{}!\t\n").indexOf(c) < 0,
                          "no character sh acts on outside quotes");
                text += c;
            }
        }
        return text;
    }

    QString m_line;
    qsizetype m_at = 0;
};

QString usableName(const QString& typed, const QString& otherwise) {
    const SubDirectoryName name = SubDirectoryName::parse(typed);
    return name.isValid() ? name.name() : otherwise;
}

const OutputFormat& pick(JobKind kind, unsigned int flags) {
    const QList<const OutputFormat*> formats = outputFormatsOf(kind);
    return *formats.at(qsizetype(flags % unsigned(formats.size())));
}

struct Written {
    Job job;
    CliOptions options;
};

std::optional<Written> writtenFrom(const uint8_t* data, size_t size) {
    if (size < 1) {
        return std::nullopt;
    }
    const unsigned int flags = data[0];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // No path or argument holds a NUL.
    if (text.contains(QChar(0))) {
        return std::nullopt;
    }
    const QStringList fields = text.split(QLatin1Char('\r'));
    Written written;
    Job& job = written.job;
    JobOptions& jobs = written.options.jobOptions;
    job.kind = JobKind(flags % 3);
    job.input = QLatin1Char('/') + fields.value(0) + QStringLiteral(".mp4");
    if ((flags & 4U) != 0U) {
        job.placedIn = QLatin1Char('/') + fields.value(1);
    }
    jobs.formatHQ = pick(JobKind::HQ, flags >> 3U).id;
    jobs.formatLQ = pick(JobKind::LQ, flags >> 5U).id;
    jobs.subDirectoryHQ = (flags & 8U) != 0U;
    jobs.subDirectoryLQ = (flags & 16U) != 0U;
    jobs.subDirectoryNameHQ = usableName(fields.value(2), jobs.subDirectoryNameHQ);
    jobs.subDirectoryNameLQ = usableName(fields.value(3), jobs.subDirectoryNameLQ);
    jobs.proxyNamedAsClip = (flags & 32U) != 0U;
    jobs.noAudio = (flags & 64U) != 0U;
    written.options.runSettings.overwriteExisting = (flags & 128U) != 0U;
    return written;
}

void checkReadBack(const Written& written, const CliOptions& read) {
    const Job& job = written.job;
    const JobOptions& wrote = written.options.jobOptions;
    const JobOptions& got = read.jobOptions;
    fuzzCheck(read.paths == QStringList{job.input}, "the input, alone and as it was");
    fuzzCheck(got.generateCopy == (job.kind == JobKind::Plain) &&
                  got.generateHQ == (job.kind == JobKind::HQ) &&
                  got.generateLQ == (job.kind == JobKind::LQ),
              "the job's kind");
    fuzzCheck(got.outputDirectory ==
                  (job.placedIn.isEmpty() ? QString() : QDir::cleanPath(job.placedIn)),
              "the folder its outputs are placed in");
    fuzzCheck(got.noAudio == wrote.noAudio, "no audio");
    fuzzCheck(read.runSettings.overwriteExisting == written.options.runSettings.overwriteExisting,
              "overwrite");
    if (job.kind == JobKind::HQ) {
        fuzzCheck(got.formatHQ == wrote.formatHQ, "the HQ format");
        fuzzCheck(got.subDirectoryHQ == wrote.subDirectoryHQ, "the HQ sub-folder asked for");
        fuzzCheck(!wrote.subDirectoryHQ || got.subDirectoryNameHQ == wrote.subDirectoryNameHQ,
                  "the HQ sub-folder's name");
    }
    if (job.kind == JobKind::LQ) {
        const bool subFolder = wrote.subDirectoryLQ || wrote.proxyNamedAsClip;
        fuzzCheck(got.formatLQ == wrote.formatLQ, "the LQ format");
        fuzzCheck(got.proxyNamedAsClip == wrote.proxyNamedAsClip, "the LQ naming");
        fuzzCheck(got.subDirectoryLQ == subFolder, "the LQ sub-folder asked for");
        fuzzCheck(!subFolder || got.subDirectoryNameLQ == wrote.subDirectoryNameLQ,
                  "the LQ sub-folder's name");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<Written> written = writtenFrom(data, size);
    if (!written) {
        return 0;
    }
    const QStringList lines = JobListWriter::lines(QStringLiteral("/usr/bin/reelprep-cli"),
                                                   {written->job}, written->options);
    fuzzCheck(lines.size() == 1 && !lines.first().contains(QLatin1Char('\n')), "one job, one line");
    QStringList words = ShWords(lines.first()).words();
    fuzzCheck(!words.isEmpty() && words.first() == QStringLiteral("/usr/bin/reelprep-cli"),
              "the program first");
    const CommandLine::Parsed parsed = CommandLine::parse(words);
    fuzzCheck(parsed.action == CommandLine::Action::Run, "a line reelprep-cli runs");
    checkReadBack(*written, parsed.options);
    return 0;
}
