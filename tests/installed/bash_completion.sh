#!/usr/bin/env bash
# The installed bash completion of reelprep-cli, in a real bash with bash-completion: what
# --hq= and other options complete to, and files and folders elsewhere.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# bash-completion looks in each XDG_DATA_DIRS folder, after the user's own (kept empty here).
export PATH="$PREFIX/bin:$PATH" XDG_DATA_DIRS="$PREFIX/share"
export BASH_COMPLETION_USER_DIR="$PREFIX/user"
complete_script="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/complete.bash"

mkdir "$PREFIX/work" "$PREFIX/work/card"
cd "$PREFIX/work"
touch clip.mp4 notes.txt look.cube

# Each row: what completing the last word should give (words separated by spaces), then the
# line's words.
check() {
    local expected=$1 got
    got=$(bash --norc --noprofile "$complete_script" "${@:2}" | tr '\n' ' ')
    [ "${got% }" = "$expected" ] || fail "reelprep-cli ${*:3}: expected \"$expected\", got \"${got% }\""
}

hq_formats=$(reelprep-cli --list-formats hq | sort | tr '\n' ' ')
grep -qw huffyuv <<<"$hq_formats" || fail "--list-formats hq gives \"$hq_formats\""
check "${hq_formats% }" reelprep-cli --hq = ""
check "prores-proxy" reelprep-cli --lq = pro
check "card clip.mp4" reelprep-cli --hq c  # --hq alone: the next word is a PATH
check "" reelprep-cli --hq-subdir = ""
check "--list-formats --list-jobs --log --lq --lq-lut --lq-name --lq-subdir" reelprep-cli --l
check "--new-only --no-audio --no-join" reelprep-cli --n
check "clip lq" reelprep-cli --lq-name ""
check "clip" reelprep-cli --lq-name = c
check "auto" reelprep-cli -j ""
check "copy hq lq" reelprep-cli --list-formats ""
check "card" reelprep-cli --output-dir ""
check "card" reelprep-cli --watch ""
check "card" reelprep-cli --watch=""
check "card" reelprep-cli --verify-offload ""
check "card" reelprep-cli --offload ""
check "card" reelprep-cli --offload card --to ""
check "card clip.mp4" reelprep-cli --copy c  # --copy alone: a PATH follows
check "avi mov" reelprep-cli --copy = ""
check "notes.txt" reelprep-cli --log n
check "card look.cube" reelprep-cli --lq-lut ""  # LUTs and the folders that may hold them
echo "reelprep-cli completes options, format names, values, files and folders"
