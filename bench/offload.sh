#!/usr/bin/env bash
# The offload against the naive way: a card of mixed clips and data files (a few GB, generated)
# copied to two destinations by `reelprep-cli --offload`, and by a script that runs `cp -a` to
# each destination, then `xxhsum -H1` over the card and both copies, then `sync`
# (bench/offload_naive.sh; the offload flushes every copy, and a copy not yet on the disk
# proves nothing).
# The card is read as through a card reader: the generated folder is served by the tests' FUSE
# program (failing_reads --rate) at REELPREP_BENCH_CARD_MBPS (300 MB/s by default, a UHS-II SD
# card in a UHS-II reader), with no page cache, so that every pass over the card reaches the
# card, as with a real one of 128 GB and more, which no memory holds. With
# REELPREP_BENCH_CARD_MBPS=0 the folder itself is the card: the disk-bound case, where the
# script's later passes read the card from the page cache.
# Before each side of each round the card's pages are dropped from the cache (see drop_cache);
# the sides take turns going first. Both pinned to the same cores; the card's reader is not (it
# stands for the reader's own hardware). Prints each run and the medians of wall and CPU ratios;
# exits 1 when a goal is missed (wall <= 0.75, CPU <= 1.1 of the script's).
#   bash bench/offload.sh [ROUNDS] [CARD_GB]   (defaults 3 and 3); REELPREP_CLI names the program,
#   REELPREP_CARD_READER the FUSE program (failing_reads beside the build's cli/)
set -euo pipefail
ROUNDS=${1:-3}
CARD_GB=${2:-3}
REPO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CLI=${REELPREP_CLI:-$REPO_ROOT/build-bench/cli/reelprep-cli}
CORES=${REELPREP_BENCH_CORES:-0,1}
CARD_MBPS=${REELPREP_BENCH_CARD_MBPS:-300}
CARD_READER=${REELPREP_CARD_READER:-$(dirname "$(dirname "$CLI")")/failing_reads}
WORK=$(mktemp -d "${REELPREP_BENCH_DIR:-$REPO_ROOT}/offload-bench.XXXXXX")
READER_PID=

clean_up() {
    if [ -n "$READER_PID" ]; then
        fusermount3 -u "$WORK/reader/A001" 2>/dev/null || umount "$WORK/reader/A001" 2>/dev/null || true
        wait "$READER_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap clean_up EXIT

make_card() {
    local card=$WORK/A001
    mkdir -p "$card/PRIVATE/M4ROOT/CLIP" "$card/DCIM/100MEDIA" "$card/.System"
    for i in 1 2 3 4; do
        ffmpeg -loglevel error -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=20" \
            -f lavfi -i "sine=frequency=$((300 * i)):duration=20" -c:v libx264 -preset ultrafast \
            -crf 10 -c:a aac "$card/PRIVATE/M4ROOT/CLIP/C000$i.MP4"
        printf '<NonRealTimeMeta clip="C000%d"/>\n' "$i" >"$card/PRIVATE/M4ROOT/CLIP/C000${i}M01.XML"
    done
    # The bulk: large clips as random data, which no file system or disk compresses.
    local big=$((CARD_GB * 1024 / 4))
    for i in 1 2 3 4; do
        head -c "${big}M" /dev/urandom >"$card/DCIM/100MEDIA/GOPR000$i.MP4"
    done
    for i in $(seq 1 50); do head -c 20000 /dev/urandom >"$card/.System/thumb$i.jpg"; done
    echo "$card"
}

# The card's pages dropped (posix_fadvise through dd's nocache); with REELPREP_BENCH_DROP=all, as
# root, the whole page cache, so that both sides also start with the same free memory (the
# script's copies fill the cache, and reclaiming what others left there costs it CPU).
drop_cache() {
    sync
    if [ "${REELPREP_BENCH_DROP:-card}" = all ] && [ "$(id -u)" = 0 ]; then
        echo 3 >/proc/sys/vm/drop_caches
    else
        find "$@" -type f -exec dd if={} iflag=nocache count=0 status=none \;
    fi
}

# "wall cpu" of a command, from GNU time.
measure() {
    if ! /usr/bin/time -o "$WORK/time" -f '%e %U %S' taskset -c "$CORES" "$@" >"$WORK/output" 2>&1; then
        echo "failed: $*" >&2
        tail -n5 "$WORK/output" >&2
        exit 1
    fi
    awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$WORK/time"
}

# CARD: the card folder served at CARD_MBPS through the FUSE program, under the same name (the
# roll's).
mount_card() {
    local mount_point=$WORK/reader/A001
    mkdir -p "$mount_point"
    "$CARD_READER" --rate "$CARD_MBPS" "$1" "$mount_point" >"$WORK/reader.log" 2>&1 &
    READER_PID=$!
    for _ in $(seq 1 100); do
        if mountpoint -q "$mount_point"; then
            CARD=$mount_point
            return
        fi
        sleep 0.1
    done
    echo "the card reader ($CARD_READER) did not mount $mount_point:" >&2
    cat "$WORK/reader.log" >&2
    exit 1
}

if awk -v r="$CARD_MBPS" 'BEGIN { exit !(r > 0) }' && [ ! -x "$CARD_READER" ]; then
    echo "no card reader at $CARD_READER (built with libfuse3; REELPREP_CARD_READER names it," \
        "REELPREP_BENCH_CARD_MBPS=0 reads the folder itself)" >&2
    exit 1
fi
BACKING=$(make_card)
if awk -v r="$CARD_MBPS" 'BEGIN { exit !(r > 0) }'; then
    mount_card "$BACKING"
    reader="read through FUSE at $CARD_MBPS MB/s, no page cache"
else
    CARD=$BACKING
    reader="the folder itself, on the disk (REELPREP_BENCH_CARD_MBPS=0)"
fi
echo "card: $(du -sh "$BACKING" | cut -f1), $(find "$BACKING" -type f | wc -l) files, $reader;" \
    "destinations on one disk: $(df --output=source,fstype "$WORK" | tail -n1 | xargs)"
if [ -n "$READER_PID" ]; then
    drop_cache "$BACKING"
    echo "the card reads at $(dd if="$CARD/DCIM/100MEDIA/GOPR0001.MP4" of=/dev/null bs=1M 2>&1 |
        awk -F', ' 'END { print $NF }') (dd bs=1M of one large clip; FUSE's own cost per read" \
        "comes on top of the rate)"
fi
echo "cores: taskset -c $CORES of $(nproc); caches dropped: ${REELPREP_BENCH_DROP:-card}; load" \
    "average $(cut -d' ' -f1-3 /proc/loadavg)"

walls=()
cpus=()
for round in $(seq 1 "$ROUNDS"); do
    for side in $( ((round % 2)) && echo "offload script" || echo "script offload"); do
        rm -rf "$WORK/D1" "$WORK/D2"
        mkdir -p "$WORK/D1" "$WORK/D2"
        drop_cache "$BACKING"
        if [ "$side" = offload ]; then
            read -r offload_wall offload_cpu < <(measure "$CLI" --offload "$CARD" --to "$WORK/D1" --to "$WORK/D2")
        else
            read -r script_wall script_cpu < <(measure bash "$REPO_ROOT/bench/offload_naive.sh" "$CARD" "$WORK/D1" "$WORK/D2")
        fi
    done
    echo "round $round: offload ${offload_wall} s wall, ${offload_cpu} s CPU; script" \
        "${script_wall} s wall, ${script_cpu} s CPU"
    walls+=("$(awk -v a="$offload_wall" -v b="$script_wall" 'BEGIN { printf "%.3f", a / b }')")
    cpus+=("$(awk -v a="$offload_cpu" -v b="$script_cpu" 'BEGIN { printf "%.3f", a / b }')")
done
rm -rf "$WORK/D1" "$WORK/D2"

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
wall=$(median "${walls[@]}")
cpu=$(median "${cpus[@]}")
echo "offload / script: wall ${wall} (goal <= 0.75), CPU ${cpu} (goal <= 1.1); rounds: wall" \
    "${walls[*]}, CPU ${cpus[*]}"
awk -v w="$wall" -v c="$cpu" 'BEGIN { exit !(w <= 0.75 && c <= 1.1) }'
