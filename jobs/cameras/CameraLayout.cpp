#include "CameraLayout.h"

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

// One row per camera. Groups in `clip` are numbered as written, named ones included, for the
// proxy and sidecar templates.
QList<CameraLayout> makeTable() {
    using Parts = CameraLayout::Parts;
    return {
        // Chapters GX010042, GX020042...; HEVC is GX, H.264 GH; GL010042.LRV is the
        // chapter's low-resolution copy.
        {QStringLiteral("GoPro HERO5 and later"),
         pathEnd(QStringLiteral("/(G[HX])(?<part>\\d\\d)(\\d{4})\\.MP4")),
         Parts::Chapters,
         0,
         QStringLiteral("/GL\\2\\3.LRV"),
         {},
         {},
         Dcim,
         {AnyDcimFolder}},
        // GOPR0042 is the first chapter, GP010042, GP020042... the next ones.
        {QStringLiteral("GoPro HERO4 and earlier"),
         pathEnd(QStringLiteral("/(G(?<part>OPR|P\\d\\d)(\\d{4}))\\.MP4")),
         Parts::Chapters,
         0,
         QStringLiteral("/\\1.LRV"),
         {},
         {},
         Dcim,
         {AnyDcimFolder}},
        {QStringLiteral("DJI"),
         pathEnd(QStringLiteral("/DJI_(?<part>\\d{4})\\.(MP4|MOV)")),
         Parts::NextNumber,
         Fat32SplitBytes,
         QStringLiteral("/DJI_\\1.LRF"),
         {},
         {},
         Dcim,
         {AnyDcimFolder}},
        {QStringLiteral("Canon"),
         pathEnd(QStringLiteral("/MVI_(?<part>\\d{4})\\.(MP4|MOV)")),
         Parts::NextNumber,
         Fat32SplitBytes,
         {},
         {},
         {},
         Dcim,
         {AnyDcimFolder}},
        // P1000001: the folder's number, then the file's.
        {QStringLiteral("Panasonic"),
         pathEnd(QStringLiteral("/(P\\d{3})(?<part>\\d{4})\\.(MP4|MOV)")),
         Parts::NextNumber,
         Fat32SplitBytes,
         {},
         {},
         {},
         Dcim,
         {AnyDcimFolder}},
        {QStringLiteral("Sony XAVC S"),
         pathEnd(QStringLiteral("/PRIVATE/M4ROOT/CLIP/C(?<part>\\d{4})\\.MP4")),
         Parts::NextNumber,
         Fat32SplitBytes,
         QStringLiteral("/PRIVATE/M4ROOT/SUB/C\\1S03.MP4"),
         QStringLiteral("/PRIVATE/M4ROOT/CLIP/C\\1M01.XML"),
         {ownFolder(QStringLiteral("/PRIVATE/M4ROOT/SUB"), Proxies),
          ownFolder(QStringLiteral("/PRIVATE/M4ROOT/THMBNL"), QStringLiteral("thumbnails")),
          ownFolder(QStringLiteral("/PRIVATE/M4ROOT/GENERAL"),
                    QStringLiteral("the camera's own files"))},
         QStringLiteral("PRIVATE"),
         {QStringLiteral("PRIVATE/M4ROOT/CLIP")}},
        {QStringLiteral("AVCHD"),
         pathEnd(QStringLiteral("/AVCHD/BDMV/STREAM/(?<part>\\d{5})\\.MTS")),
         Parts::NextNumber,
         AvchdSplitBytes,
         {},
         {},
         {},
         QStringLiteral("PRIVATE"),
         {QStringLiteral("PRIVATE/AVCHD/BDMV/STREAM")}},
        {QStringLiteral("Sony XDCAM"),
         pathEnd(QStringLiteral("/XDROOT/Clip/C(\\d{4})\\.MXF")),
         Parts::None,
         0,
         QStringLiteral("/XDROOT/Sub/C\\1S01.MXF"),
         QStringLiteral("/XDROOT/Clip/C\\1M01.XML"),
         {ownFolder(QStringLiteral("/XDROOT/Sub"), Proxies),
          ownFolder(QStringLiteral("/XDROOT/(Edit|General|Take|Thmbnl)"),
                    QStringLiteral("the camera's own files"))},
         QStringLiteral("XDROOT"),
         {QStringLiteral("XDROOT/Clip")}},
        // A P2 clip's sound is in files of its own under AUDIO.
        {QStringLiteral("Panasonic P2"),
         pathEnd(QStringLiteral("/CONTENTS/VIDEO/(\\w{6})\\.MXF")),
         Parts::None,
         0,
         QStringLiteral("/CONTENTS/PROXY/\\1.MP4"),
         QStringLiteral("/CONTENTS/CLIP/\\1.XML"),
         {ownFolder(QStringLiteral("/CONTENTS/PROXY"), Proxies),
          ownFolder(QStringLiteral("/CONTENTS/AUDIO"), QStringLiteral("the clips' sound")),
          ownFolder(QStringLiteral("/CONTENTS/(CLIP|ICON|VOICE)"),
                    QStringLiteral("the camera's own files"))},
         QStringLiteral("CONTENTS"),
         {QStringLiteral("CONTENTS/VIDEO")}},
    };
}

} // namespace

const QList<CameraLayout>& cameraLayouts() {
    static const QList<CameraLayout> table = makeTable();
    return table;
}

const CameraLayout* cameraLayoutOf(const QString& path) {
    for (const CameraLayout& layout : cameraLayouts()) {
        if (layout.clip.match(path).hasMatch()) {
            return &layout;
        }
    }
    return nullptr;
}

} // namespace Reelprep
