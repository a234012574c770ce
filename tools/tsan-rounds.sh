#!/usr/bin/env bash
# Runs the engine's and the command line's test programs under ThreadSanitizer, ROUNDS times
# each, one program at a time, and keeps every report in build-thread/tsan/. Races show in some
# runs only, hence the rounds. Usage: tools/tsan-rounds.sh [ROUNDS] [PROGRAM...]
# Each report is to be read by its frames (docs/developing.md, "Checks for developers").
export REELPREP_SANITIZE=thread
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ROUNDS=${1:-5}
shift || true
PROGRAMS=("$@")
[ ${#PROGRAMS[@]} -gt 0 ] || PROGRAMS=(JobRunnerTest JobRunnerFaultsTest ConcurrentRunTest
    CheckedRunTest PartialFilesTest FormatRunTest TerminationSignalsTest ProbeHelperTest
    CameraZooTest ExfatCardTest CliTest)
install_missing_packages exfatprogs exfat-fuse mount
build_reelprep >/dev/null
REPORTS=$BUILD_DIR/tsan
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
cd "$BUILD_DIR/tests" || exit 1
status=0
for round in $(seq "$ROUNDS"); do
    for program in "${PROGRAMS[@]}"; do
        # die_after_fork=0: QProcess starts children with vfork semantics (see
        # cmake/Sanitizers.cmake). exitcode=0: a report in a child (reelprep-cli, the probe
        # helper) must not change the exit status the test checks; the reports are read here.
        # log_path: one file per process, children included.
        result=passed
        QT_QPA_PLATFORM=offscreen \
            TSAN_OPTIONS="die_after_fork=0:second_deadlock_stack=1:exitcode=0:log_path=$REPORTS/$program.$round" \
            "./$program" >"$REPORTS/$program.$round.out" 2>&1 || { result=FAILED; status=1; }
        reports=$(cat "$REPORTS/$program.$round".[0-9]* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
        echo "round $round $program: $result, $reports reports"
    done
done
echo "Reports, by their summary line (files in $REPORTS):"
cat "$REPORTS"/*.[0-9]*.[0-9]* 2>/dev/null | grep '^SUMMARY' | sort | uniq -c | sort -rn || echo "  none"
exit $status
