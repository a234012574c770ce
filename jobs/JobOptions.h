#pragma once

#include <QString>

namespace Reelprep {

// A plain snapshot of the window's option controls, taken when Run is clicked.
struct JobOptions {
    static constexpr int NoSelection = -1;

    bool generateCopy = true;    // check_gen_copy
    bool generateHQ = false;     // check_gen_HQ
    bool generateLQ = false;     // check_gen_LQ
    bool noAudio = false;        // check_no_audio
    int codecHQIndex = 0;        // combo_codec_HQ: 0 HuffYUV, 1 FFVHuff
    int codecLQIndex = 0;        // combo_codec_LQ: 0 MPEG1
    bool subDirectoryHQ = false; // check_adddir_hq
    bool subDirectoryLQ = false; // check_adddir_lq
    // The sub-folder names, without "/" (HQ_sub_dir, LQ_sub_dir); see SubDirectoryName.
    QString subDirectoryNameHQ = QStringLiteral("AVI_HQ");
    QString subDirectoryNameLQ = QStringLiteral("MPG_LQ");
};

} // namespace Reelprep
