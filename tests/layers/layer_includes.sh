#!/usr/bin/env bash
# Checks that every quoted #include in the sources goes down the layers, never up or sideways:
#   jobs <- runner/ffmpeg, runner/log, runner/staging <- runner/checks <- runner/engine
#        <- frontend <- app | cli
# and that frontend, app and cli enter the engine through engine/JobRunner.h and
# engine/RunSettings.h only. Prints each include that breaks the rule; exit 1 if any does.
# Usage: layer_includes.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# What each folder may include, besides its own headers: folders, or single headers.
declare -A allowed=(
    [jobs]=""
    [probe]=""
    [runner/ffmpeg]=""
    [runner/log]="jobs"
    [runner/staging]="jobs"
    [runner/checks]="jobs runner/ffmpeg"
    [runner/engine]="jobs runner/ffmpeg runner/log runner/checks runner/staging"
    [frontend]="jobs runner/engine/JobRunner.h runner/engine/RunSettings.h"
    [app]="jobs frontend runner/engine/JobRunner.h runner/engine/RunSettings.h"
    [cli]="jobs frontend runner/engine/JobRunner.h runner/engine/RunSettings.h"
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
        for folder in jobs probe frontend; do
            [ -f "$folder/$name" ] && { echo "$folder/$name"; return; }
        done
        echo "" # generated (ui, moc) or from a test's support folder: not ours to check
    fi
}

permitted() {
    local folder=$1 header=$2 entry
    [ "$(dirname "$header")" = "$folder" ] && return 0
    for entry in ${allowed[$folder]}; do
        [ "$header" = "$entry" ] || [ "$(dirname "$header")" = "$entry" ] && return 0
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
                echo "$file includes $header: $folder may include only: ${allowed[$folder]:-nothing else}"
                broken=1
            fi
        done < <(sed -n 's/^#include "\(.*\)"/\1/p' "$file")
    done < <(find "$folder" -maxdepth 1 -name '*.h' -o -maxdepth 1 -name '*.cpp')
done
exit $broken
