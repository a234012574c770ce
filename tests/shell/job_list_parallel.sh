#!/usr/bin/env bash
# The job list run by GNU parallel on this machine, as the README shows it; run again, every job
# is skipped.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
make_clips
list_jobs
cd "$WORK"
parallel --jobs 2 <jobs.txt 2>parallel.err || fail "parallel: $(cat parallel.err)"
check_outputs
parallel --jobs 2 <jobs.txt 2>again.err || fail "second run: $(cat again.err)"
[ "$(grep -c '] skipped: ' again.err)" -eq 4 ] || fail "second run not all skipped: $(cat again.err)"
echo "job list through parallel: ok"
