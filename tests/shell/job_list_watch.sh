#!/usr/bin/env bash
# A watched folder spread over machines, as docs/command-line.md shows it: `--watch --list-jobs` piped
# into GNU parallel, which runs each line over ssh on the test's own node (start_ssh_node) as
# it arrives. Clips copied in are converted there, each job once, none by the watch itself; the
# watch's standard error says it is watching and nothing more; SIGTERM ends it with 130, and
# parallel, at the end of its input, then exits.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_ssh_node
make_clips
cd "$WORK"
mv clips made
mkdir clips
mkfifo jobs.fifo
parallel --sshloginfile nodes.txt --joblog run.log <jobs.fifo 2>parallel.err &
parallel=$!
DAEMONS+=("$parallel")
"$CLI" --watch clips --hq --lq --list-jobs --quiet-period 300 >jobs.fifo 2>watch.err &
watch=$!
DAEMONS+=("$watch")

for _ in $(seq 40); do
    grep -q '^Watching ' watch.err && break
    sleep 0.25
done
grep -q '^Watching ' watch.err || fail "the watch never said it watches: $(cat watch.err)"
cp made/* clips/
# Not the joblog: parallel notes a job that ended there only once it reads its next line.
for _ in $(seq 120); do
    outputs_in_place && break
    sleep 0.5
done
sleep 1 # time enough for a line too many
kill -TERM "$watch"
status=0
wait "$watch" || status=$?
[ "$status" -eq 130 ] || fail "the watch ended with $status, not 130: $(cat watch.err)"
wait "$parallel" || fail "parallel over ssh: $(cat parallel.err)"

check_outputs
[ "$(awk -F '\t' 'NR > 1 && $7 == 0 && $2 ~ /reelprep-node/' run.log | wc -l)" -eq 4 ] &&
    [ "$(wc -l <run.log)" -eq 5 ] || fail "joblog: $(cat run.log)"
# Converted by the node's lines, not skipped because the watch had done them.
[ "$(grep -c '] done: ' parallel.err)" -eq 4 ] || fail "not all done by the node: $(cat parallel.err)"
[ "$(wc -l <watch.err)" -eq 1 ] || fail "the watch said more than that it watches: $(cat watch.err)"
echo "watch's job lines through parallel over ssh: ok"
