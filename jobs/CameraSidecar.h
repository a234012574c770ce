#pragma once

#include <QString>

namespace Reelprep {

// What a camera wrote about one clip in a file beside it (Sony's C0001M01.XML), as read by
// SonySidecar; every text empty where the file said nothing of it. Plain data.
struct CameraSidecar {
    QString path;    // the file it was read from
    QString problem; // why it could not be read or is not well-formed; the facts are then empty
    // The start timecode, "HH:MM:SS:FF" (";" before the frames for drop-frame); empty when the
    // file gives none or an impossible one.
    QString timecode;
    // The frames a second `timecode` counts: the table's rate, twice it with half steps (50p
    // counted at 25); 0 without a timecode.
    int timecodeFps = 0;
    QString manufacturer; // "Sony"
    QString modelName;    // "ILCE-7SM3"
    QString lensModel;    // "FE 24-70mm F2.8 GM"
    // The rates the camera recorded at and that the clip plays at, in frames per second:
    // 119.88 and 23.976 for a slow-motion clip; 0 where not said.
    double captureFps = 0.0;
    double formatFps = 0.0;
    QString gamma; // "s-log3-cine", "rec709"
    QString gamut; // "s-gamut3-cine"

    // "Sony ILCE-7SM3": the maker and the model, either alone when only one is known.
    QString cameraName() const;
    // Recorded faster than it plays (by more than rounding).
    bool slowMotion() const;
    // The camera recorded a log gamma (S-Log2, S-Log3...).
    bool logGamma() const;
};

} // namespace Reelprep
