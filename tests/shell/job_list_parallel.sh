#!/usr/bin/env bash
# The job list run by GNU parallel on this machine, as docs/command-line.md shows it; run again, every job
# is skipped; each line run twice at once converts its output once. Then with an output folder and sub-folders whose names a careless line would run.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
make_clips
list_jobs
cd "$WORK"
parallel --jobs 2 <jobs.txt 2>parallel.err || fail "parallel: $(cat parallel.err)"
check_outputs
parallel --jobs 2 <jobs.txt 2>again.err || fail "second run: $(cat again.err)"
[ "$(grep -c '] skipped: ' again.err)" -eq 4 ] || fail "second run not all skipped: $(cat again.err)"

# Every line twice at once, as two hosts taking the same line: each output is converted once.
rm -f "${OUTPUTS[@]}"
sed p jobs.txt | parallel --jobs 8 2>twice.err || fail "lines twice at once: $(cat twice.err)"
check_outputs
[ "$(grep -c '] done: ' twice.err)" -eq 4 ] && ! grep -q 'copy removed' twice.err ||
    fail "lines twice at once: not each output converted once: $(cat twice.err)"

out="$WORK/out dir;touch pwned \$(touch pwned) \`touch pwned\`"
"$CLI" --list-jobs --hq --hq-subdir="My HQ;touch pwned" --lq --lq-subdir='it'"'"'s LQ' \
    --output-dir "$out" clips >hostile.txt
[ "$(wc -l <hostile.txt)" -eq 4 ] || fail "expected 4 job lines: $(cat hostile.txt)"
parallel --jobs 2 <hostile.txt 2>hostile.err || fail "parallel, hostile names: $(cat hostile.err)"
for output in "clips/My HQ;touch pwned/a_hq.avi" "clips/it's LQ/a_lq.mpg"; do
    [ -s "$out/$output" ] || fail "missing: $out/$output ($(find "$WORK" -newer hostile.txt))"
done
[ ! -e "$WORK/pwned" ] && [ ! -e "$WORK/out dir" ] || fail "a folder name ran as a command"
echo "job list through parallel: ok"
