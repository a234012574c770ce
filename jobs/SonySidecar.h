#pragma once

#include "CameraSidecar.h"

#include <QByteArray>
#include <QString>

namespace Reelprep {

// Reads the NonRealTimeMeta document a Sony camera writes beside each clip (C0001M01.XML beside
// C0001.MP4): the start timecode from the first change of its LtcChangeTable, the camera
// (Device) and lens (Lens), the rates recorded and played (VideoFrame), and the gamma and gamut
// (AcquisitionRecord). Elements are found by their local names, whatever the schema version's
// namespace. A document that is not well-formed, or not a NonRealTimeMeta, gives only a problem;
// parts it lacks stay empty.
class SonySidecar {
public:
    // Pure: the facts of one document's text.
    static CameraSidecar parse(const QByteArray& xml, const QString& path = {});
    // Reads the file (blocking; sidecars are a few kilobytes, larger ones are refused) and
    // parses it; a file that cannot be read gives its problem.
    static CameraSidecar read(const QString& path);
};

} // namespace Reelprep
