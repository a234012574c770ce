#!/usr/bin/env bash
# The job list run by GNU parallel over ssh, as docs/command-line.md shows it, on a second "node" that is
# this machine's loopback address (start_ssh_node). A node sees the same paths, as an NFS mount
# gives them. Then a clip's segments, each line a segment, joined by the last to end.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_ssh_node
make_clips
list_jobs
cd "$WORK"
parallel --sshloginfile nodes.txt --joblog run.log --resume <jobs.txt 2>parallel.err ||
    fail "parallel over ssh: $(cat parallel.err)"
check_outputs
# The joblog: a header and one line per job, each with exit value 0, each run on the node.
[ "$(awk -F '\t' 'NR > 1 && $7 == 0 && $2 ~ /reelprep-node/' run.log | wc -l)" -eq 4 ] ||
    fail "joblog: $(cat run.log)"
# --resume runs only what the joblog does not show as run.
parallel --sshloginfile nodes.txt --joblog run.log --resume <jobs.txt 2>again.err ||
    fail "resumed: $(cat again.err)"
[ "$(wc -l <run.log)" -eq 5 ] || fail "--resume ran jobs again: $(cat run.log)"

# A long clip in segments, each line on the node, in no order, one of them twice at once.
make_segmented_clip
list_segment_jobs
parallel --sshloginfile nodes.txt --jobs 5 <segments.txt 2>segments.err ||
    fail "segments over ssh: $(cat segments.err)"
check_segmented_output segments.err
echo "job list through parallel over ssh: ok"
