#!/usr/bin/env bash
# Checks that every quoted #include in the sources goes down the layers, never up or sideways:
#   jobs/cameras <- jobs <- runner/ffmpeg, runner/log, runner/staging <- runner/checks <- runner/engine
#        <- frontend <- app | cli
#   offload (beside jobs, including nothing else of ours) <- runner/engine, frontend, app, cli
# and that a folder of runner/ is entered from outside only through its entry headers (the
# front ends reach the engine through engine/JobRunner.h and engine/RunSettings.h, and what
# a clip holds through engine/ClipPreviews.h). Prints each
# include that breaks the rule; exit 1 if any does.
# Usage: layer_includes.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# What each folder may include besides its own headers.
declare -A allowed=(
    [jobs/cameras]=""
    [jobs]="jobs/cameras"
    [probe]=""
    [offload]=""
    [runner/ffmpeg]=""
    [runner/log]="jobs"
    [runner/staging]="jobs"
    [runner/checks]="jobs runner/ffmpeg"
    [runner/engine]="jobs offload runner/ffmpeg runner/log runner/checks runner/staging"
    [frontend]="jobs offload runner/engine"
    [app]="jobs offload frontend runner/engine"
    [cli]="jobs offload frontend runner/engine"
)

# The headers through which the other folders enter each folder of runner/.
declare -A entries=(
    [runner/ffmpeg]="FfmpegProcess.h FfmpegSettings.h ProgressParser.h ChildProcessTie.h LastErrorLine.h"
    [runner/log]="JobLog.h LogSequencer.h"
    [runner/staging]="OutputStaging.h SegmentRendezvous.h MemoryPartFolder.h"
    [runner/checks]="JobChecks.h CheckSettings.h ClipPreviewWorker.h DiskGuard.h"
    [runner/engine]="JobRunner.h RunSettings.h ClipPreviews.h"
)

# Where an included name is: runner headers are named with their folder, the others alone.
resolve() {
    local including_folder=$1 name=$2
    if [ -f "$including_folder/$name" ]; then
        echo "$including_folder/$name"
    elif [ -f "runner/$name" ]; then
        echo "runner/$name"
    else
        local folder
        for folder in jobs offload probe frontend; do
            [ -f "$folder/$name" ] && { echo "$folder/$name"; return; }
        done
        echo "" # generated (ui, moc) or from a test's support folder: not ours to check
    fi
}

# Whether other folders may include `header`: a runner/ folder's entry headers, any other.
isEntry() {
    local header=$1 entry folder
    folder=$(dirname "$header")
    [ -z "${entries[$folder]+set}" ] && return 0
    for entry in ${entries[$folder]}; do
        [ "$(basename "$header")" = "$entry" ] && return 0
    done
    return 1
}

permitted() {
    local folder=$1 header=$2 entry
    [ "$(dirname "$header")" = "$folder" ] && return 0
    isEntry "$header" || return 1
    for entry in ${allowed[$folder]}; do
        [ "$(dirname "$header")" = "$entry" ] && return 0
    done
    return 1
}

broken=0
for folder in "${!allowed[@]}"; do
    while IFS= read -r file; do
        while IFS= read -r name; do
            header=$(resolve "$folder" "$name")
            [ -n "$header" ] || continue
            if ! permitted "$folder" "$header"; then
                echo "$file includes $header: $folder may include only its own headers," \
                    "those of: ${allowed[$folder]:-nothing else}; of runner/, only its entry headers"
                broken=1
            fi
        done < <(sed -n 's/^#include "\(.*\)"/\1/p' "$file")
    done < <(find "$folder" -maxdepth 1 -name '*.h' -o -maxdepth 1 -name '*.cpp')
done
exit $broken
