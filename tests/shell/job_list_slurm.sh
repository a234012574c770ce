#!/usr/bin/env bash
# The job list run as a SLURM job array, as docs/command-line.md shows it, on a single-node cluster that
# the test starts as root: munged, slurmctld and slurmd with a minimal slurm.conf in the work
# folder (SLURM_CONF points at it), this host the only node. Every daemon is stopped by its pid.
# Then a clip's segments, a task per segment, joined by the last to end.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
for program in munged mungekey slurmctld slurmd; do
    [ -x "/usr/sbin/$program" ] || fail "$program is not installed (Debian slurm-wlm and munge)"
done
# slurmd starts job steps as their user, which needs root.
[ "$(id -u)" -eq 0 ] || skip "a SLURM node daemon (slurmd) runs only as root"

node=$(hostname -s)
mkdir -p "$WORK/munge" "$WORK/slurm/state" "$WORK/slurm/spool"
chmod 711 "$WORK/munge" # munged wants its socket reachable
/usr/sbin/mungekey --create --keyfile="$WORK/munge/munge.key"
/usr/sbin/munged --foreground --force --key-file="$WORK/munge/munge.key" \
    --socket="$WORK/munge/socket" --pid-file="$WORK/munge/pid" \
    --seed-file="$WORK/munge/seed" --log-file="$WORK/munge/log" 2>"$WORK/munge/err" &
DAEMONS+=($!)

export SLURM_CONF=$WORK/slurm/slurm.conf
cat >"$SLURM_CONF" <<CONFIG
ClusterName=reelprep
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$WORK/munge/socket
StateSaveLocation=$WORK/slurm/state
SlurmdSpoolDir=$WORK/slurm/spool
SlurmctldPidFile=$WORK/slurm/slurmctld.pid
SlurmdPidFile=$WORK/slurm/slurmd.pid
SlurmctldLogFile=$WORK/slurm/slurmctld.log
SlurmdLogFile=$WORK/slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=reelprep Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONFIG
for _ in $(seq 40); do
    [ -S "$WORK/munge/socket" ] && break
    sleep 0.25
done
/usr/sbin/slurmctld -D -i 2>"$WORK/slurm/slurmctld.err" &
DAEMONS+=($!)
/usr/sbin/slurmd -D 2>"$WORK/slurm/slurmd.err" &
DAEMONS+=($!)
for _ in $(seq 120); do
    sinfo --noheader --states=idle --format=%n 2>/dev/null | grep -qx "$node" && break
    sleep 0.5
done
sinfo --noheader --states=idle --format=%n | grep -qx "$node" ||
    fail "the node never came up: $(cat "$WORK/slurm/"*.log "$WORK/slurm/"*.err)"

make_clips
list_jobs
cd "$WORK"
cat >run-line.sh <<'SCRIPT'
#!/bin/sh
# run-line.sh: runs line $SLURM_ARRAY_TASK_ID of jobs.txt.
sed -n "${SLURM_ARRAY_TASK_ID}p" jobs.txt | sh
SCRIPT
sbatch --wait --output=task-%a.out --array=1-"$(wc -l <jobs.txt)"%2 run-line.sh ||
    fail "sbatch: $(cat task-*.out 2>/dev/null)"
check_outputs
[ "$(cat task-*.out | grep -c '^\[1/1\] done: ')" -eq 4 ] || fail "tasks: $(cat task-*.out)"

# A long clip in segments, one task per line, four at once, one line twice.
make_segmented_clip
list_segment_jobs
rm -f task-*.out
sed -i 's/jobs.txt/segments.txt/g' run-line.sh
sbatch --wait --output=task-%a.out --array=1-"$(wc -l <segments.txt)"%4 run-line.sh ||
    fail "sbatch, segments: $(cat task-*.out 2>/dev/null)"
cat task-*.out >segments.out
check_segmented_output segments.out
echo "job list as a SLURM job array: ok"
