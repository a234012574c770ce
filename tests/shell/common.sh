# Shared by the job-list tests: a work folder, clips made with ffmpeg's lavfi sources, checks of
# what a run left, and daemons stopped by their pid. Source it with reelprep-cli's path as $1.
set -euo pipefail

CLI=$1
WORK=$(mktemp -d)
DAEMONS=()
SKIP=77 # ctest's SKIP_RETURN_CODE for these tests

stop_daemons() {
    local pid
    for pid in "${DAEMONS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap stop_daemons EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIP: $*" >&2
    exit "$SKIP"
}

# A free TCP port on 127.0.0.1 (perl comes with GNU parallel).
free_port() {
    perl -MIO::Socket::INET -e \
        'print IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1", LocalPort => 0)->sockport'
}

# Two clips in $WORK/clips, one named to trip a careless shell: a quote, $(...), a leading "-".
make_clips() {
    mkdir -p "$WORK/clips"
    ffmpeg -v error -f lavfi -i testsrc=size=320x180:rate=25:duration=1 \
        -f lavfi -i sine=duration=1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
        -c:a aac -shortest -y "$WORK/clips/a.mp4"
    cp "$WORK/clips/a.mp4" "$WORK/clips/-it's \$(touch pwned) b.mp4"
}

# Every job of `--hq --lq` on make_clips' clips done: four playable files, nothing partial.
check_outputs() {
    local output count=0
    for output in "$WORK/clips/a_hq.avi" "$WORK/clips/a_lq.mpg" \
        "$WORK/clips/-it's \$(touch pwned) b_hq.avi" "$WORK/clips/-it's \$(touch pwned) b_lq.mpg"; do
        [ "$(ffprobe -v error -select_streams v -show_entries stream=codec_type -of csv=p=0 \
            "$output")" = video ] || fail "no video in $output"
        count=$((count + 1))
    done
    [ -z "$(find "$WORK" -name '*reelprep-partial*')" ] || fail "partial files left"
    [ ! -e "$WORK/pwned" ] && [ ! -e "$WORK/clips/pwned" ] || fail "a file name ran as a command"
    echo "$count outputs checked"
}

# The job list for `--hq --lq` of the clips, in $WORK/jobs.txt.
list_jobs() {
    (cd "$WORK" && "$CLI" --list-jobs --hq --lq clips >jobs.txt)
    [ "$(wc -l <"$WORK/jobs.txt")" -eq 4 ] || fail "expected 4 job lines"
}
