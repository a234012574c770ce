#include "SegmentCommand.h"

#include "JoinedInput.h"
#include "OutputNames.h"

#include <QFileInfo>
#include <optional>
#include <utility>

namespace Reelprep {

namespace {

const QString Map = QStringLiteral("-map");
const QString Filters = QStringLiteral("-vf");
const QString NoAudio = QStringLiteral("-an");

// The options that write or choose the sound and the data tracks, each with its value.
bool isSoundOrDataOption(const QString& word) {
    static const QStringList options{QStringLiteral("-acodec"), QStringLiteral("-ar"),
                                     QStringLiteral("-b:a"), QStringLiteral("-af"),
                                     QStringLiteral("-c:d")};
    return options.contains(word);
}

// What the join keeps of the job's options beside the maps: the sound, the data tracks and the
// tags. The picture's encoding is the parts'.
bool isKeptByJoin(const QString& word) {
    return isSoundOrDataOption(word) || word.startsWith(QStringLiteral("-metadata"));
}

// The segment's frames picked from the timeline of `rate`, counted from its start again.
QString framePicker(const QString& chain, const FrameRate& rate, qint64 first,
                    std::optional<qint64> end) {
    const QString ratePrefix = QStringLiteral("fps=");
    const qsizetype lastFilter = chain.lastIndexOf(QLatin1Char(',')) + 1;
    const bool onTimeline = chain.mid(lastFilter).startsWith(ratePrefix);
    QStringList filters;
    if (!chain.isEmpty()) {
        filters << chain;
    }
    if (!onTimeline) {
        filters << ratePrefix + rate.text();
    }
    const QString trim = QStringLiteral("trim=start_pts=%1").arg(first);
    filters << (end ? trim + QStringLiteral(":end_pts=%1").arg(*end) : trim)
            << QStringLiteral("setpts=PTS-STARTPTS");
    return filters.join(QLatin1Char(','));
}

// One option of a command and its value: "-an" is the one option the job's commands give
// without one.
struct Option {
    QString word;
    QStringList value; // none or one
};

QList<Option> optionPairs(const QStringList& options) {
    QList<Option> pairs;
    for (qsizetype at = 0; at < options.size(); ++at) {
        const bool single = options.at(at) == NoAudio || at + 1 == options.size();
        pairs.append({options.at(at), single ? QStringList{} : QStringList{options.at(at + 1)}});
        at += single ? 0 : 1;
    }
    return pairs;
}

QStringList threadWords(int threads) {
    return threads > 0 ? QStringList{QStringLiteral("-threads"), QString::number(threads)}
                       : QStringList{};
}

QString seekText(double seconds) {
    // Just past the keyframe: ffmpeg seeks to the last keyframe at or before the time, and
    // rounding to its microseconds must not put that one before ours.
    return QString::number(seconds + 0.0005, 'f', 6);
}

} // namespace

SegmentCommand::SegmentCommand(Job job, const FrameRate& rate, qint64 firstSlot)
    : m_job(std::move(job)), m_rate(rate), m_firstSlot(firstSlot) {}

QStringList SegmentCommand::inputWords() const {
    return m_job.arguments.mid(0, m_job.inputArgumentCount());
}

QStringList SegmentCommand::optionWords() const {
    const qsizetype inputs = m_job.inputArgumentCount();
    return m_job.arguments.mid(inputs, m_job.arguments.size() - inputs - 1);
}

QStringList SegmentCommand::segmentArguments(const Segment& segment, const QString& partPath,
                                             bool openEnd, int threads) const {
    return segmentInputArguments(segment, threads) +
           segmentOutputArguments(segment, partPath, openEnd, threads);
}

QStringList SegmentCommand::sharedSegmentArguments(const QList<SegmentCommand>& commands,
                                                   const Segment& segment,
                                                   const QStringList& partPaths, bool openEnd,
                                                   int threads) {
    QStringList arguments = commands.constFirst().segmentInputArguments(segment, threads);
    for (qsizetype output = 0; output < commands.size(); ++output) {
        arguments << commands.at(output).segmentOutputArguments(segment, partPaths.at(output),
                                                                openEnd, threads);
    }
    return arguments;
}

QStringList SegmentCommand::segmentInputArguments(const Segment& segment, int threads) const {
    // Timestamps from the file's start, as the single pass has them; nothing dropped by the
    // seek itself: the frames are picked on the timeline.
    // A segment lasts a few seconds: its frames are counted more often than ffmpeg's half
    // second, so that the job's progress moves while its segments run.
    QStringList arguments{QStringLiteral("-stats_period"), QStringLiteral("0.1"),
                          QStringLiteral("-noaccurate_seek"), QStringLiteral("-copyts"),
                          QStringLiteral("-start_at_zero")};
    if (segment.seekFrame > 0) {
        arguments << QStringLiteral("-ss") << seekText(segment.seekSeconds);
    }
    arguments << threadWords(threads) << inputWords();
    return arguments;
}

QStringList SegmentCommand::segmentOutputArguments(const Segment& segment, const QString& partPath,
                                                   bool openEnd, int threads) const {
    QStringList arguments{Map, QStringLiteral("0:v:0")};
    arguments << threadWords(threads);
    QString chain;
    for (const auto& [word, value] : optionPairs(optionWords())) {
        if (word == Filters) {
            chain = value.value(0);
        } else if (word != NoAudio && word != Map && !isSoundOrDataOption(word)) {
            arguments << word << value;
        }
    }
    const qint64 first = m_firstSlot + segment.firstFrame;
    arguments << Filters
              << framePicker(chain, m_rate, first,
                             openEnd ? std::optional<qint64>{} : first + segment.frameCount);
    if (!openEnd) {
        arguments << QStringLiteral("-frames:v") << QString::number(segment.frameCount);
    }
    arguments << NoAudio << QStringLiteral("-dn") << QStringLiteral("-sn") << partPath;
    return arguments;
}

QStringList SegmentCommand::joinArguments(const QStringList& partPaths,
                                          const QList<qint64>& partFrames,
                                          const QString& output) const {
    // The input first, so that its tags, chapters and timecode are taken as the single pass
    // takes them; the parts second, their picture copied.
    QStringList arguments = inputWords();
    // The parts start at 0: where the single pass's picture starts later than the file (a clip
    // whose sound begins first), theirs is put there too.
    if (m_firstSlot > 0) {
        arguments << QStringLiteral("-itsoffset")
                  << QString::number(SegmentPlan::frameSeconds(m_firstSlot, m_rate), 'f', 6);
    }
    QList<double> partSeconds;
    for (const qint64 frames : partFrames) {
        partSeconds << SegmentPlan::frameSeconds(frames, m_rate);
    }
    arguments << JoinedInput::arguments(partPaths, partSeconds) << Map << QStringLiteral("1:v:0");
    QStringList kept;
    bool mapped = false;
    bool withoutSound = !m_job.keepsAudio;
    for (const auto& [word, value] : optionPairs(optionWords())) {
        mapped = mapped || word == Map;
        withoutSound = withoutSound || word == NoAudio;
        if ((word == Map && !value.value(0).startsWith(QStringLiteral("0:v"))) ||
            isKeptByJoin(word)) {
            kept << word << value;
        }
    }
    if (!mapped && m_job.keepsAudio) {
        kept << Map << QStringLiteral("0:a?");
    }
    if (withoutSound) {
        kept << NoAudio;
    }
    arguments << kept << QStringLiteral("-c:v") << QStringLiteral("copy") << output;
    return arguments;
}

bool SegmentCommand::framesCounted(const MediaInfo& input) {
    return input.framesIndexed && input.frameCount > 0 && !input.variableRate();
}

qint64 SegmentCommand::timelineFrames(const MediaInfo& input, const FrameRate& rate) {
    if (framesCounted(input)) {
        return input.frameCount;
    }
    const double seconds = input.durationSeconds > 0.0 ? input.durationSeconds : input.frameSeconds;
    return SegmentPlan::frameAt(seconds, rate);
}

FrameRate SegmentCommand::writtenRate(const Job& job, const MediaInfo& input) {
    const qsizetype filters = job.arguments.lastIndexOf(Filters);
    if (filters >= 0 && filters + 1 < job.arguments.size()) {
        const QString& chain = job.arguments.at(filters + 1);
        const QString last = chain.mid(chain.lastIndexOf(QLatin1Char(',')) + 1);
        if (last.startsWith(QStringLiteral("fps="))) {
            return FrameRate::parse(QStringView(last).mid(4));
        }
    }
    return input.frameRate;
}

int SegmentCommand::framesLookedBehind(const Job& job) {
    const qsizetype filters = job.arguments.lastIndexOf(Filters);
    const bool deinterlaced = filters >= 0 && filters + 1 < job.arguments.size() &&
                              job.arguments.at(filters + 1).contains(QStringLiteral("yadif"));
    return deinterlaced ? 1 : 0;
}

QString SegmentCommand::partPath(const QString& basePath, int number, int count) {
    const QFileInfo base(basePath);
    QString stem = base.path() + QLatin1Char('/') + base.completeBaseName();
    if (!isPartialFileName(stem)) {
        stem += PartialFileMark;
    }
    const int digits = int(QString::number(count).size());
    return stem +
           QStringLiteral(".segment-%1-of-%2")
               .arg(number, digits, 10, QLatin1Char('0'))
               .arg(count) +
           (base.suffix().isEmpty() ? QString() : QLatin1Char('.') + base.suffix());
}

} // namespace Reelprep
