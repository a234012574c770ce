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

# The outputs of `--hq --lq` for make_clips' clips.
OUTPUTS=("$WORK/clips/a_hq.avi" "$WORK/clips/a_lq.mpg"
    "$WORK/clips/-it's \$(touch pwned) b_hq.avi" "$WORK/clips/-it's \$(touch pwned) b_lq.mpg")

# True once every output has its final name, which it gets only once it is checked.
outputs_in_place() {
    local output
    for output in "${OUTPUTS[@]}"; do
        [ -e "$output" ] || return 1
    done
}

# Every job of `--hq --lq` on make_clips' clips done: four playable files, nothing partial.
check_outputs() {
    local output count=0
    for output in "${OUTPUTS[@]}"; do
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

# A second "node" that is this machine's loopback address, as GNU parallel reaches it over ssh:
# the test's own sshd (throwaway keys, its own config and port), stopped by its pid at the end.
# Leaves the login in $WORK/nodes.txt, as parallel's --sshloginfile reads it.
start_ssh_node() {
    [ -x /usr/sbin/sshd ] || fail "sshd is not installed (Debian package openssh-server)"
    # sshd will not start without its privilege separation folder, which only root can make.
    if [ ! -d /run/sshd ]; then
        mkdir -p /run/sshd 2>/dev/null || skip "sshd needs /run/sshd, which only root can create"
    fi
    local user port sshd
    user=$(id -un)
    port=$(free_port)
    ssh-keygen -q -t ed25519 -N '' -f "$WORK/host_key"
    ssh-keygen -q -t ed25519 -N '' -f "$WORK/user_key"
    cp "$WORK/user_key.pub" "$WORK/authorized_keys"
    cat >"$WORK/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $WORK/host_key
AuthorizedKeysFile $WORK/authorized_keys
AllowUsers $user
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile none
CONFIG
    cat >"$WORK/ssh_config" <<CONFIG
Host reelprep-node
    HostName 127.0.0.1
    Port $port
    User $user
    IdentityFile $WORK/user_key
    IdentitiesOnly yes
    BatchMode yes
    StrictHostKeyChecking no
    UserKnownHostsFile /dev/null
    LogLevel ERROR
CONFIG
    /usr/sbin/sshd -D -e -f "$WORK/sshd_config" 2>"$WORK/sshd.log" &
    sshd=$!
    DAEMONS+=("$sshd")
    for _ in $(seq 60); do
        ssh -F "$WORK/ssh_config" reelprep-node true 2>/dev/null && break
        kill -0 "$sshd" 2>/dev/null || fail "sshd ended: $(cat "$WORK/sshd.log")"
        sleep 0.5
    done
    ssh -F "$WORK/ssh_config" reelprep-node true || fail "no ssh login: $(cat "$WORK/sshd.log")"
    echo "ssh -F $WORK/ssh_config reelprep-node" >"$WORK/nodes.txt"
}

# A clip long enough to cut, in $WORK/long: 4 s at 25 fps, a keyframe every second, and sound.
SEGMENTED_CLIP="$WORK/long/long clip.mp4"
SEGMENTED_OUTPUT="$WORK/long/long clip_hq.mkv"
make_segmented_clip() {
    mkdir -p "$WORK/long"
    ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 \
        -f lavfi -i sine=duration=4 -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p \
        -c:a aac -shortest -y "$SEGMENTED_CLIP"
}

# The FFV1 job of the clip in 4 segments, one line each, in $WORK/segments.txt, with the second
# segment's line twice: a line run again, as a scheduler may, must not join twice.
list_segment_jobs() {
    (cd "$WORK" && "$CLI" --list-jobs --segments 4 --hq=ffv1 long >segments.txt)
    [ "$(wc -l <"$WORK/segments.txt")" -eq 4 ] || fail "expected 4 segment lines"
    grep -q -- '--segment=2/4' "$WORK/segments.txt" || fail "no line of segment 2"
    sed -n 2p "$WORK/segments.txt" >>"$WORK/segments.txt"
}

# The joined output: frame for frame the single pass's (framemd5 of the picture), joined by one
# line alone, and nothing left of the segments. $1: every line's report, one file.
check_segmented_output() {
    local reports=$1 single="$WORK/single"
    [ -e "$SEGMENTED_OUTPUT" ] || fail "no joined output: $(cat "$reports")"
    mkdir -p "$single"
    "$CLI" --quiet --hq=ffv1 --output-dir "$single" "$SEGMENTED_CLIP" || fail "single pass"
    ffmpeg -v error -i "$SEGMENTED_OUTPUT" -map 0:v -f framemd5 "$WORK/joined.framemd5"
    ffmpeg -v error -i "$single/long clip_hq.mkv" -map 0:v -f framemd5 "$WORK/single.framemd5"
    [ "$(grep -vc '^#' "$WORK/single.framemd5")" -eq 100 ] || fail "the single pass is not 100 frames"
    diff <(grep -v '^#' "$WORK/single.framemd5") <(grep -v '^#' "$WORK/joined.framemd5") \
        >/dev/null || fail "the joined output's frames differ from the single pass's"
    [ "$(grep -c 'joined from 4 segments' "$reports")" -eq 1 ] ||
        fail "not joined exactly once: $(cat "$reports")"
    [ -z "$(find "$WORK/long" -name '*reelprep-partial*')" ] || fail "segments left behind"
    echo "joined once, frame for frame the single pass"
}
