#!/usr/bin/env bash
# The naive offload bench/offload.sh compares with: CARD copied to each destination with cp,
# then every file of the card and of both copies hashed with xxhsum, then everything flushed.
#   bash bench/offload_naive.sh CARD DEST1 DEST2
set -euo pipefail
card=$1
roll=$(basename "$card")
cp -a "$card" "$2/"
cp -a "$card" "$3/"
for folder in "$card" "$2/$roll" "$3/$roll"; do
    (cd "$folder" && find . -type f -print0 | xargs -0 xxhsum -H1 >/dev/null)
done
sync
