#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang under ASan + UBSan, in build-fuzz/, and
# runs each on its seeds for a bounded time, as many at once as there are cores. Fails on any
# crash, sanitizer report, broken promise, hang (an input slower than 10 s) or memory blow-up;
# libFuzzer keeps the input that did it in build-fuzz/crashes/.
#   REELPREP_FUZZ_SECONDS  how long each target runs (default 40)
#   REELPREP_FUZZ_TARGETS  which targets, space-separated (default: every one in tests/fuzz)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages clang libclang-rt-14-dev

seconds_each=${REELPREP_FUZZ_SECONDS:-40}
fuzz_dir=$REPO_ROOT/tests/fuzz
BUILD_DIR=${REELPREP_BUILD_DIR:-$REPO_ROOT/build-fuzz}
read -ra targets <<<"${REELPREP_FUZZ_TARGETS:-$(cd "$fuzz_dir/corpus" && echo *)}"

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
CC=clang CXX=clang++ cmake -S "$REPO_ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DREELPREP_WERROR="$werror" -DREELPREP_SANITIZE=address -DREELPREP_FUZZ=ON \
    -DREELPREP_BUILD_TESTS=OFF -DREELPREP_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "${targets[@]}"

export UBSAN_OPTIONS=print_stacktrace=1
mkdir -p "$BUILD_DIR/crashes"

# One target's run; its log in build-fuzz/TARGET.log, and TARGET.failed when it found something.
run_target() {
    local target=$1
    # Inputs found new go to a corpus in the build; the seeds in the tree are only read. The
    # ordinary tests' recorded ffmpeg runs seed the readers of ffmpeg's output too. TARGET.dict
    # gives the words a target's parser looks for, TARGET.options its own flags (one a line).
    local found=$BUILD_DIR/corpus/$target seeds=("$fuzz_dir/corpus/$target") options=()
    mkdir -p "$found"
    [[ $target == Ffmpeg* ]] && seeds+=("$REPO_ROOT/tests/data/ffmpeg")
    [ -f "$fuzz_dir/$target.dict" ] && options+=(-dict="$fuzz_dir/$target.dict")
    [ -f "$fuzz_dir/$target.options" ] && mapfile -t -O ${#options[@]} options \
        < <(grep -v '^#' "$fuzz_dir/$target.options")
    rm -f "$BUILD_DIR/$target.failed"
    "$BUILD_DIR/tests/fuzz/$target" -max_total_time="$seconds_each" -timeout=10 \
        -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 \
        -artifact_prefix="$BUILD_DIR/crashes/$target-" "${options[@]}" "$found" "${seeds[@]}" \
        >"$BUILD_DIR/$target.log" 2>&1 || touch "$BUILD_DIR/$target.failed"
}

for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
        wait -n || true
    done
    echo "fuzz: $target for ${seconds_each} s"
    run_target "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD_DIR/$target.log")
    if [ -f "$BUILD_DIR/$target.failed" ]; then
        failed+=("$target")
        echo "fuzz: $target FAILED; the end of its log:" >&2
        tail -n 40 "$BUILD_DIR/$target.log" >&2
    else
        echo "fuzz: $target ran ${runs:-?} inputs, nothing found"
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: ${failed[*]} failed; the inputs are in $BUILD_DIR/crashes/" >&2
    exit 1
fi
