#!/usr/bin/env bash
# Builds the benchmarks (optimised as a user's build, no sanitizers, no tests) in build-bench/
# and runs them all, after a line on the machine. Exits non-zero when a goal is missed.
# Extra arguments are ignored; each benchmark takes its run count as its own first argument.
source "$(dirname "${BASH_SOURCE[0]}")/../tools/common.sh"
BUILD_DIR=${REELPREP_BUILD_DIR:-$REPO_ROOT/build-bench}
SANITIZE=
# bench/offload.sh reads its card through the tests' FUSE program (failing_reads --rate).
install_missing_packages fuse3 libfuse3-dev
build_reelprep -DREELPREP_BUILD_TESTS=OFF -DREELPREP_BUILD_BENCH=ON >/dev/null

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | xargs)," \
    "$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) memory," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
echo "ffmpeg: $(ffmpeg -version | head -n1 | cut -d' ' -f3), Qt: $(qtpaths6 --qt-version 2>/dev/null || echo '?')"

status=0
for bench in bench_job_building bench_drain bench_window_flood bench_window_add bench_startup \
    bench_overhead bench_decode_once bench_verify_frames bench_formats bench_prores bench_camera_proxies \
    bench_soak bench_segments; do
    echo
    "$BUILD_DIR/bench/$bench" || status=1
done
echo
"$BUILD_DIR/bench/bench_formats" 1 4k || status=1
echo
REELPREP_CLI=$BUILD_DIR/cli/reelprep-cli bash "$REPO_ROOT/bench/offload.sh" || status=1
exit $status
