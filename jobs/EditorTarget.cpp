#include "EditorTarget.h"

#include "RowsById.h"

#include <QHash>
#include <utility>

namespace Reelprep {

namespace {

// Where the editors look for a proxy of a clip: a folder beside it, under the clip's own name.
const QString ProxyFolder = QStringLiteral("Proxy");

// The formats the editors' notes name, as their users know them.
QString codecName(const QString& codec) {
    static const QHash<QString, QString> Names = {
        {QStringLiteral("h264"), QStringLiteral("H.264")},
        {QStringLiteral("hevc"), QStringLiteral("H.265 (HEVC)")},
        {QStringLiteral("huffyuv"), QStringLiteral("HuffYUV")},
        {QStringLiteral("ffvhuff"), QStringLiteral("FFVHuff")},
        {QStringLiteral("ffv1"), QStringLiteral("FFV1")},
        {QStringLiteral("mpeg1video"), QStringLiteral("MPEG-1")},
    };
    return Names.value(codec, codec);
}

// Sources for each row: docs/formats.md, "Prepared for an editor".
QList<EditorTarget> makeTable() {
    QList<EditorTarget> table;
    table << EditorTarget{.id = QStringLiteral("chosen"),
                          .label = QStringLiteral("as chosen below")};

    // The free version on Linux decodes neither H.264 nor H.265, nor any of the lossless
    // codecs ffmpeg writes into AVI or Matroska; DNxHR it reads in both versions.
    table << EditorTarget{.id = QStringLiteral("resolve"),
                          .label = QStringLiteral("DaVinci Resolve"),
                          .makesCopy = false,
                          .makesHQ = true,
                          .makesLQ = true,
                          .formatCopy = QStringLiteral("mov"),
                          .formatHQ = QStringLiteral("dnxhr"),
                          .formatLQ = QStringLiteral("dnxhr-lb"),
                          .proxyFolder = ProxyFolder,
                          .proxyNamedAsClip = true,
                          .pcmAt48kHz = true,
                          .reader = QStringLiteral("DaVinci Resolve's free version on Linux"),
                          .unreadVideoCodecs = {QStringLiteral("h264"), QStringLiteral("hevc"),
                                                QStringLiteral("huffyuv"),
                                                QStringLiteral("ffvhuff"), QStringLiteral("ffv1"),
                                                QStringLiteral("mpeg1video")}};

    // MLT reads whatever ffmpeg writes; the .mov copy keeps the clip's edit list and turn, and
    // DNxHR scrubs smoothly. Both make their own proxies, so none is made here.
    for (const auto& [id, label] :
         {std::pair{QStringLiteral("kdenlive"), QStringLiteral("Kdenlive")},
          std::pair{QStringLiteral("shotcut"), QStringLiteral("Shotcut")}}) {
        table << EditorTarget{.id = id,
                              .label = label,
                              .makesCopy = true,
                              .makesHQ = true,
                              .makesLQ = false,
                              .formatCopy = QStringLiteral("mov"),
                              .formatHQ = QStringLiteral("dnxhr"),
                              .formatLQ = QStringLiteral("prores-proxy"),
                              .proxyFolder = ProxyFolder,
                              .proxyNamedAsClip = true,
                              .pcmAt48kHz = true};
    }

    // Final Cut Pro imports what AVFoundation reads: no AVI, Matroska or MPEG-1 program stream.
    table << EditorTarget{
        .id = QStringLiteral("prores"),
        .label = QStringLiteral("Premiere or Final Cut (ProRes)"),
        .makesCopy = false,
        .makesHQ = true,
        .makesLQ = true,
        .formatCopy = QStringLiteral("mov"),
        .formatHQ = QStringLiteral("prores"),
        .formatLQ = QStringLiteral("prores-proxy"),
        .proxyFolder = ProxyFolder,
        .proxyNamedAsClip = true,
        .pcmAt48kHz = true,
        .reader = QStringLiteral("Final Cut Pro"),
        .unreadContainers = {QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("mpg")}};

    // Every frame kept as it was, at the clip's own depth, rate and sound; the copy keeps what
    // the camera wrote beside the picture.
    table << EditorTarget{.id = QStringLiteral("archive"),
                          .label = QStringLiteral("an archive"),
                          .makesCopy = true,
                          .makesHQ = true,
                          .makesLQ = false,
                          .formatCopy = QStringLiteral("mov"),
                          .formatHQ = QStringLiteral("ffv1"),
                          .formatLQ = defaultOutputFormat(JobKind::LQ).id};
    return table;
}

} // namespace

JobOptions EditorTarget::appliedTo(JobOptions options) const {
    if (!setsChoices()) {
        return options;
    }
    options.generateCopy = makesCopy;
    options.generateHQ = makesHQ;
    options.generateLQ = makesLQ;
    options.formatCopy = formatCopy;
    options.formatHQ = formatHQ;
    options.formatLQ = formatLQ;
    options.subDirectoryLQ = !proxyFolder.isEmpty();
    if (!proxyFolder.isEmpty()) {
        options.subDirectoryNameLQ = proxyFolder;
    }
    options.proxyNamedAsClip = proxyNamedAsClip;
    options.pcmAt48kHz = pcmAt48kHz;
    return options;
}

QString EditorTarget::unreadSentence(const QString& videoCodec, const QString& extension) const {
    if (unreadContainers.contains(extension)) {
        return QStringLiteral("%1 does not import a .%2 file.").arg(reader, extension);
    }
    if (unreadVideoCodecs.contains(videoCodec)) {
        return QStringLiteral("%1 does not read %2 video.").arg(reader, codecName(videoCodec));
    }
    return {};
}

const QList<EditorTarget>& editorTargets() {
    static const QList<EditorTarget> table = makeTable();
    return table;
}

const EditorTarget* findEditorTarget(QStringView id) {
    return rowWithId(editorTargets(), id);
}

const EditorTarget& defaultEditorTarget() {
    return editorTargets().constFirst();
}

QStringList editorTargetIds() {
    QStringList ids;
    for (const EditorTarget& target : editorTargets()) {
        if (target.setsChoices()) {
            ids << target.id;
        }
    }
    return ids;
}

} // namespace Reelprep
