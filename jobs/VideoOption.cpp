#include "VideoOption.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace Reelprep {

namespace {

// Scales to at most ProxyLongSide displayed pixels on the long side, never up, with square
// pixels and even sizes (4:2:2 needs an even width, 4:2:0 sources an even height too). ffmpeg
// reads the filter's quotes itself; no shell is involved. Works on the picture after ffmpeg
// has turned it upright.
const QString ProxyScale = QStringLiteral("scale='2*trunc(iw*sar*min(1,%1/max(iw*sar,ih))/2)'"
                                          ":'2*trunc(ih*min(1,%1/max(iw*sar,ih))/2)',setsar=1")
                               .arg(ProxyLongSide);
const QString CifWide = QStringLiteral(" -aspect 16:9 -s cif");
// MPEG-1 cannot say which colours its pictures hold, and every reader takes an SD picture for
// BT.601: the picture is converted to that, in the limited range, or an HD clip's red comes
// back orange.
const QString Bt601 = QStringLiteral("scale=out_color_matrix=bt601:out_range=tv");

int evenSide(double side) {
    return std::max(2, 2 * int(side / 2.0));
}

// Shapes within 3 % of 16:9 (1.73 to 1.83) fill the CIF frame as today's proxies do.
bool nearWide(double aspect) {
    constexpr double Wide = 16.0 / 9.0;
    return std::abs(aspect - Wide) <= 0.03 * Wide;
}

// A shape MPEG-1 cannot flag at CIF: square pixels in the source's shape, long side 352.
QString squareCifScale(const MediaInfo& input) {
    const FrameSize shown = displayedFrame(input);
    const double scale = double(CifLongSide) / std::max(shown.width, shown.height);
    return QStringLiteral("scale=%1:%2,setsar=1")
        .arg(evenSide(shown.width * scale))
        .arg(evenSide(shown.height * scale));
}

// A shape the probe did not tell is taken for 16:9, as camera clips mostly are.
bool cifWide(const OutputFormat& format, const MediaInfo& input) {
    const FrameSize shown = displayedFrame(input);
    return format.frameShape == FrameShape::Cif &&
           (shown.width <= 0 || shown.height <= 0 || nearWide(double(shown.width) / shown.height));
}

// Proxies weave the fields into whole frames before scaling, which would otherwise blend them
// into ghosts; edit formats keep the fields apart, so their 4:2:0 to 4:2:2 conversion takes
// colour from each field alone.
QStringList filtersFor(const OutputFormat& format, const MediaInfo& input) {
    QStringList filters;
    if (input.interlaced() && !format.copiesStream()) {
        filters << (format.kind == JobKind::LQ ? QStringLiteral("yadif")
                                               : QStringLiteral("scale=interl=1"));
    }
    if (format.frameShape == FrameShape::Proxy) {
        filters << ProxyScale;
    } else if (format.frameShape == FrameShape::Cif && !cifWide(format, input)) {
        filters << squareCifScale(input);
    }
    if (format.frameShape == FrameShape::Cif) {
        filters << Bt601;
    }
    return filters;
}

// Left to itself, ffmpeg records a top-first source as "tb" in .mov and .mkv.
QString fieldOption(const OutputFormat& format, const MediaInfo& input) {
    if (!input.interlaced() || format.copiesStream() || format.kind == JobKind::LQ ||
        !keeps(format.keeps, Keeps::FieldOrder)) {
        return {};
    }
    return format.interlacedOption + QStringLiteral(" -field_order ") + input.fieldOrder;
}

} // namespace

FrameSize proxyFrameSize(int width, int height) {
    const double scale = std::min(1.0, double(ProxyLongSide) / std::max({width, height, 1}));
    const auto even = [scale](int side) {
        return 2 * int(side * scale / 2.0);
    };
    return {even(width), even(height)};
}

FrameSize displayedFrame(const MediaInfo& input) {
    // A probe's numbers are outside text: a width no camera writes stays within an int.
    constexpr double Widest = 1 << 20;
    const int width = int(std::lround(std::clamp(input.width * input.pixelAspect, 0.0, Widest)));
    return input.rotation % 180 != 0 ? FrameSize{input.height, width}
                                     : FrameSize{width, input.height};
}

QString videoOptionFor(const OutputFormat& format, const MediaInfo& input,
                       const QString& rateFilter) {
    QString option = format.codecOptionFor(input.bitDepth()) + fieldOption(format, input);
    QStringList filters = filtersFor(format, input);
    if (!rateFilter.isEmpty()) {
        filters << rateFilter;
    }
    if (!filters.isEmpty()) {
        option += QStringLiteral(" -vf ") + filters.join(QLatin1Char(','));
    }
    if (cifWide(format, input)) {
        option += CifWide;
    }
    return option;
}

} // namespace Reelprep
