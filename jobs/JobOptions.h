#pragma once

#include "OutputFormat.h"
#include "OutputNames.h"

#include <QString>

namespace Reelprep {

// A plain snapshot of the window's option controls, taken when Run is clicked.
struct JobOptions {
    bool generateCopy = true; // check_gen_copy
    bool generateHQ = false;  // check_gen_HQ
    bool generateLQ = false;  // check_gen_LQ
    bool noAudio = false;     // check_no_audio
    // The ids of the formats picked in combo_codec_copy, combo_codec_HQ and combo_codec_LQ
    // (OutputFormat::id). HQ and LQ: empty, or an id of another kind, when none is picked;
    // the copy always has its container, the first when the id is not one.
    QString formatCopy = defaultOutputFormat(JobKind::Plain).id;
    QString formatHQ = defaultOutputFormat(JobKind::HQ).id;
    QString formatLQ = defaultOutputFormat(JobKind::LQ).id;
    bool subDirectoryHQ = false; // check_adddir_hq
    bool subDirectoryLQ = false; // check_adddir_lq
    // The sub-folder names, without "/" (HQ_sub_dir, LQ_sub_dir); see SubDirectoryName.
    QString subDirectoryNameHQ = HQSubDirectoryName;
    QString subDirectoryNameLQ = LQSubDirectoryName;
    // LQ files named as their clip in the LQ sub-folder ("Proxy/clip.mov", where an editor
    // looks for a proxy), instead of "clip_lq.mov"; check_proxy_name.
    bool proxyNamedAsClip = false;
    // The PCM outputs' sound resampled to 48 kHz (check_audio_48k); false: the clip's rate.
    bool pcmAt48kHz = false;
    // The editor the outputs are prepared for (EditorTarget::id), for the notes of outputs it
    // cannot read; empty or "chosen": none.
    QString editorTarget{};
    // A 3D LUT (.cube) the LQ outputs' picture goes through, an absolute path the front end
    // checked with CubeLut::problemWith; empty: none. Never given to HQ outputs or copies.
    QString lqLut{};
    // Outputs go under this folder (see OutputPlacement); empty: beside each input.
    QString outputDirectory{};
    // LQ files go to the LQ sub-folder: when asked, and always when named as their clips.
    bool lqInSubDirectory() const { return subDirectoryLQ || proxyNamedAsClip; }
    // False: the folders the outputs need are only checked, not made (a job list changes
    // nothing on disk; each line makes them as it runs).
    bool makeFolders = true;
};

} // namespace Reelprep
