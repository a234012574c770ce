#pragma once

#include "JobOptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Reelprep {

// What an editor reads and where it looks for a proxy: one row per editor the user may cut in,
// each picking among the format table's rows (OutputFormat). The window's "Prepare for" list and
// reelprep-cli's --for read it; picking one sets the choices it names, which the user may
// change afterwards.
struct EditorTarget {
    QString id{};    // "resolve": --for's NAME and what the settings store
    QString label{}; // the window's item: "DaVinci Resolve"
    // The outputs made, and their formats (OutputFormat::id). Each HQ format gives a clip of
    // 8 bits and a deeper one options of their own (OutputFormat::codecOptionFor).
    bool makesCopy = false;
    bool makesHQ = false;
    bool makesLQ = false;
    QString formatCopy{};
    QString formatHQ{};
    QString formatLQ{};
    // The proxies' folder beside the clip, without "/", and whether they take the clip's own
    // name there (Proxy/clip.mov, where the editor finds and relinks them).
    QString proxyFolder{};
    bool proxyNamedAsClip = false;
    // The sound of the PCM outputs resampled to 48 kHz, the rate editors' projects run at.
    bool pcmAt48kHz = false;
    // Who reads the outputs, for the note of one it cannot ("DaVinci Resolve's free version on
    // Linux"); empty: no rule (the editor reads whatever ffmpeg writes).
    QString reader{};
    // The video codecs (ffprobe's names) and the containers (extensions) it does not read.
    QStringList unreadVideoCodecs{};
    QStringList unreadContainers{};

    // The "as chosen below" row: it changes no choice.
    bool setsChoices() const { return !formatHQ.isEmpty(); }
    // `options` with this target's choices made; the others (folders named for HQ, the look,
    // the output folder) left as they are.
    JobOptions appliedTo(JobOptions options) const;
    // "DaVinci Resolve's free version on Linux does not read H.264 video." for an output of
    // that video codec in a file with that extension; empty when it reads it.
    QString unreadSentence(const QString& videoCodec, const QString& extension) const;
};

// Every target, "as chosen below" first.
const QList<EditorTarget>& editorTargets();
// The target with this id (any letter case), or nullptr.
const EditorTarget* findEditorTarget(QStringView id);
// "as chosen below": the window's and the command line's own defaults.
const EditorTarget& defaultEditorTarget();
// The ids of the targets that set choices (all but "as chosen below"), in the table's order:
// "resolve", "kdenlive", ...
QStringList editorTargetIds();

} // namespace Reelprep
