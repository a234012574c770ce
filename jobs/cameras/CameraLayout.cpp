#include "CameraLayout.h"

#include <algorithm>

namespace Reelprep {

namespace {

QRegularExpression pathEnd(const QString& pattern) {
    return QRegularExpression(pattern + QLatin1Char('$'),
                              QRegularExpression::CaseInsensitiveOption);
}

CameraLayout::OwnFolder ownFolder(const QString& pattern, const QString& holds) {
    return {pathEnd(pattern), holds};
}

const QString Dcim = QStringLiteral("DCIM");
const QString AnyDcimFolder = QStringLiteral("DCIM/*");
const QString Proxies = QStringLiteral("the camera's proxies");
const QString OwnFiles = QStringLiteral("the camera's own files");

// One row per camera; what a row leaves out, its camera does not write. Groups in `clip` are
// numbered as written, named ones included, for the proxy and sidecar templates.
QList<CameraLayout> makeTable() {
    using Parts = CameraLayout::Parts;
    return {
        // Chapters GX010042, GX020042... (GH for H.264); GL010042.LRV is the chapter's
        // low-resolution copy.
        {.camera = QStringLiteral("GoPro HERO5 and later"),
         .clip = pathEnd(QStringLiteral("/(G[HX])(?<part>\\d\\d)(\\d{4})\\.MP4")),
         .parts = Parts::Chapters,
         .proxy = QStringLiteral("/GL\\2\\3.LRV"),
         .rootMarker = Dcim,
         .clipFolders = {AnyDcimFolder}},
        // GOPR0042 is the first chapter, GP010042, GP020042... the next ones.
        {.camera = QStringLiteral("GoPro HERO4 and earlier"),
         .clip = pathEnd(QStringLiteral("/(G(?<part>OPR|P\\d\\d)(\\d{4}))\\.MP4")),
         .parts = Parts::Chapters,
         .proxy = QStringLiteral("/\\1.LRV"),
         .rootMarker = Dcim,
         .clipFolders = {AnyDcimFolder}},
        {.camera = QStringLiteral("DJI"),
         .clip = pathEnd(QStringLiteral("/DJI_(?<part>\\d{4})\\.(MP4|MOV)")),
         .parts = Parts::NextNumber,
         .splitBytes = Fat32SplitBytes,
         .proxy = QStringLiteral("/DJI_\\1.LRF"),
         .rootMarker = Dcim,
         .clipFolders = {AnyDcimFolder}},
        {.camera = QStringLiteral("Canon"),
         .clip = pathEnd(QStringLiteral("/MVI_(?<part>\\d{4})\\.(MP4|MOV)")),
         .parts = Parts::NextNumber,
         .splitBytes = Fat32SplitBytes,
         .rootMarker = Dcim,
         .clipFolders = {AnyDcimFolder}},
        // P1000001: the folder's number, then the file's.
        {.camera = QStringLiteral("Panasonic"),
         .clip = pathEnd(QStringLiteral("/(P\\d{3})(?<part>\\d{4})\\.(MP4|MOV)")),
         .parts = Parts::NextNumber,
         .splitBytes = Fat32SplitBytes,
         .rootMarker = Dcim,
         .clipFolders = {AnyDcimFolder}},
        {.camera = QStringLiteral("Sony XAVC S"),
         .clip = pathEnd(QStringLiteral("/PRIVATE/M4ROOT/CLIP/C(?<part>\\d{4})\\.MP4")),
         .parts = Parts::NextNumber,
         .splitBytes = Fat32SplitBytes,
         .proxy = QStringLiteral("/PRIVATE/M4ROOT/SUB/C\\1S03.MP4"),
         .sidecar = QStringLiteral("/PRIVATE/M4ROOT/CLIP/C\\1M01.XML"),
         .ownFolders = {ownFolder(QStringLiteral("/PRIVATE/M4ROOT/SUB"), Proxies),
                        ownFolder(QStringLiteral("/PRIVATE/M4ROOT/THMBNL"),
                                  QStringLiteral("thumbnails")),
                        ownFolder(QStringLiteral("/PRIVATE/M4ROOT/GENERAL"), OwnFiles)},
         .rootMarker = QStringLiteral("PRIVATE"),
         .clipFolders = {QStringLiteral("PRIVATE/M4ROOT/CLIP")}},
        {.camera = QStringLiteral("AVCHD"),
         .clip = pathEnd(QStringLiteral("/AVCHD/BDMV/STREAM/(?<part>\\d{5})\\.MTS")),
         .parts = Parts::NextNumber,
         .splitBytes = AvchdSplitBytes,
         .rootMarker = QStringLiteral("PRIVATE"),
         .clipFolders = {QStringLiteral("PRIVATE/AVCHD/BDMV/STREAM")}},
        {.camera = QStringLiteral("Sony XDCAM"),
         .clip = pathEnd(QStringLiteral("/XDROOT/Clip/C(\\d{4})\\.MXF")),
         .proxy = QStringLiteral("/XDROOT/Sub/C\\1S01.MXF"),
         .sidecar = QStringLiteral("/XDROOT/Clip/C\\1M01.XML"),
         .ownFolders = {ownFolder(QStringLiteral("/XDROOT/Sub"), Proxies),
                        ownFolder(QStringLiteral("/XDROOT/(Edit|General|Take|Thmbnl)"), OwnFiles)},
         .rootMarker = QStringLiteral("XDROOT"),
         .clipFolders = {QStringLiteral("XDROOT/Clip")}},
        // A P2 clip's sound is in files of its own under AUDIO.
        {.camera = QStringLiteral("Panasonic P2"),
         .clip = pathEnd(QStringLiteral("/CONTENTS/VIDEO/(\\w{6})\\.MXF")),
         .proxy = QStringLiteral("/CONTENTS/PROXY/\\1.MP4"),
         .sidecar = QStringLiteral("/CONTENTS/CLIP/\\1.XML"),
         .ownFolders = {ownFolder(QStringLiteral("/CONTENTS/PROXY"), Proxies),
                        ownFolder(QStringLiteral("/CONTENTS/AUDIO"),
                                  QStringLiteral("the clips' sound")),
                        ownFolder(QStringLiteral("/CONTENTS/(CLIP|ICON|VOICE)"), OwnFiles)},
         .rootMarker = QStringLiteral("CONTENTS"),
         .clipFolders = {QStringLiteral("CONTENTS/VIDEO")}},
        // Sony's clips copied off the card keep their sidecars beside them. Last: the card's
        // own row above matches first.
        {.camera = QStringLiteral("Sony XAVC S, copied off the card"),
         .clip = pathEnd(QStringLiteral("/C(\\d{4})\\.MP4")),
         .sidecar = QStringLiteral("/C\\1M01.XML")},
    };
}

} // namespace

const QList<CameraLayout>& cameraLayouts() {
    static const QList<CameraLayout> table = makeTable();
    return table;
}

CameraClip cameraClipOf(const QString& path) {
    // Longer than any row's pattern reaches back ("/PRIVATE/M4ROOT/CLIP/C0001.MP4").
    constexpr qsizetype Tail = 64;
    const qsizetype start = std::max<qsizetype>(0, path.size() - Tail);
    for (const CameraLayout& layout : cameraLayouts()) {
        QRegularExpressionMatch match = layout.clip.match(path, start);
        if (match.hasMatch()) {
            return {&layout, match};
        }
    }
    return {};
}

} // namespace Reelprep
