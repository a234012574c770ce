#include "FrameCheck.h"

#include "FrameHashes.h"
#include "JoinedInput.h"
#include "OutputFormat.h"

#include <QFile>

namespace Reelprep {

namespace {

const QString Decoded = QStringLiteral("ffmpeg decoded the whole output without an error");

// Options by which ffmpeg changes the picture between decoding and encoding.
bool filtersPicture(const QStringList& arguments) {
    for (const QString& option : {QStringLiteral("-vf"), QStringLiteral("-filter:v"),
                                  QStringLiteral("-filter_complex"), QStringLiteral("-s")}) {
        if (arguments.contains(option)) {
            return true;
        }
    }
    return false;
}

// Why the output's frames cannot be expected to equal the source's bit for bit, or empty.
QString comparisonObstacle(const Job& job, const MediaInfo& input, const MediaInfo& output) {
    if (job.format != nullptr && job.format->copiesStream()) {
        return QStringLiteral("its video is the source's stream, copied as it is");
    }
    if (job.format == nullptr || !job.format->lossless) {
        return QStringLiteral("its format is not lossless");
    }
    if (input.pixelFormat.isEmpty() || output.pixelFormat.isEmpty()) {
        return QStringLiteral("the pixel formats were not probed");
    }
    if (input.pixelFormat != output.pixelFormat) {
        return QStringLiteral("it holds %1 pictures, the source %2")
            .arg(output.pixelFormat, input.pixelFormat);
    }
    if (input.rotation % 360 != 0) {
        return QStringLiteral("its picture was turned upright");
    }
    // Before the filters: the fps filter that makes the rate constant is one of them.
    if (input.variableRate()) {
        return QStringLiteral("written at a constant rate from a clip whose rate varies, it "
                              "repeats frames where the source has none");
    }
    if (filtersPicture(job.arguments)) {
        return QStringLiteral("its picture was filtered on the way");
    }
    return {};
}

QString decodeProblem(const FrameDecode::Result& decoded) {
    if (!decoded.failure.isEmpty()) {
        return QStringLiteral("decoding it to its end failed: ") + decoded.failure;
    }
    if (decoded.errorCount == 0) {
        return {};
    }
    if (decoded.errorCount == 1) {
        return QStringLiteral("ffmpeg found an error decoding it: ") + decoded.firstError;
    }
    return QStringLiteral("ffmpeg found %1 errors decoding it, the first: %2")
        .arg(decoded.errorCount)
        .arg(decoded.firstError);
}

} // namespace

FrameCheck::FrameCheck(const FfmpegSettings& settings, QObject* parent)
    : QObject(parent), m_outputDecode(settings), m_sourceDecode(settings) {
    connect(&m_outputDecode, &FrameDecode::finished, this,
            [this](const FrameDecode::Result& result) {
                m_output = result;
                onDecoded();
            });
    connect(&m_sourceDecode, &FrameDecode::finished, this,
            [this](const FrameDecode::Result& result) {
                m_source = result;
                onDecoded();
            });
}

void FrameCheck::start(const Subject& subject, Done done) {
    m_done = std::move(done);
    m_obstacle = comparisonObstacle(subject.job, subject.input, subject.output);
    const bool compares = m_obstacle.isEmpty();
    if (!compares) {
        m_source = FrameDecode::Result{};
    } else if (QFile given(subject.sourceHashes);
               !subject.sourceHashes.isEmpty() && given.open(QIODevice::ReadOnly)) {
        m_source = FrameDecode::Result{{}, 0, {}, given.readAll()};
    } else {
        m_sourceDecode.start({subject.job.arguments.mid(0, subject.job.inputArgumentCount()), false,
                              true, FrameHashes::muxer(subject.keepHashes)});
    }
    m_outputDecode.start({JoinedInput::arguments({subject.writtenPath}), true,
                          compares || subject.keepHashes, FrameHashes::muxer(subject.keepHashes)});
}

void FrameCheck::onDecoded() {
    if (m_output && m_source && m_done) {
        // Answered from the event loop, so that the callback may delete this check.
        QMetaObject::invokeMethod(
            this, [this, done = std::exchange(m_done, {})] { done(outcome()); },
            Qt::QueuedConnection);
    }
}

FrameCheck::Outcome FrameCheck::outcome() const {
    Outcome judged{decodeProblem(*m_output), {}, m_output->hashes};
    if (judged.problem.isEmpty()) {
        judged.problem = comparison(judged.notes);
    }
    return judged;
}

// Fills in the note of a comparison made or not made; returns the frame that differs.
QString FrameCheck::comparison(QStringList& notes) const {
    const QString notCompared =
        QStringLiteral("Note: %1; its frames are not compared with the source's: %2.").arg(Decoded);
    if (!m_obstacle.isEmpty()) {
        notes << notCompared.arg(m_obstacle);
        return {};
    }
    if (!m_source->failure.isEmpty()) {
        notes << notCompared.arg(
            QStringLiteral("the source could not be decoded (%1)").arg(m_source->failure));
        return {};
    }
    const FrameHashes output = FrameHashes::parse(m_output->hashes);
    const FrameHashes source = FrameHashes::parse(m_source->hashes);
    if (output.count() != source.count()) {
        notes << notCompared.arg(QStringLiteral("it holds %1 frames, the source %2, a frame "
                                                "repeated or left out to keep the rate")
                                     .arg(output.count())
                                     .arg(source.count()));
        return {};
    }
    if (const qsizetype differing = source.firstDifference(output); differing >= 0) {
        return QStringLiteral("%1 of its %2 differs from the source's, though its format is "
                              "lossless")
            .arg(output.frameName(differing))
            .arg(output.count());
    }
    notes << QStringLiteral("Note: every frame identical to the source (%1 frames, each "
                            "decoded and its hash compared).")
                 .arg(output.count());
    return {};
}

} // namespace Reelprep
