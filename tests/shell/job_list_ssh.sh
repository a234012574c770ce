#!/usr/bin/env bash
# The job list run by GNU parallel over ssh, as the README shows it, on a second "node" that is
# this machine's loopback address: the test's own sshd (throwaway keys, its own config and
# port), stopped by its pid at the end. A node sees the same paths, as an NFS mount gives them.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
[ -x /usr/sbin/sshd ] || fail "sshd is not installed (Debian package openssh-server)"
# sshd will not start without its privilege separation folder, which only root can make.
if [ ! -d /run/sshd ]; then
    mkdir -p /run/sshd 2>/dev/null || skip "sshd needs /run/sshd, which only root can create"
fi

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
DAEMONS+=($!)
for _ in $(seq 60); do
    ssh -F "$WORK/ssh_config" reelprep-node true 2>/dev/null && break
    kill -0 "${DAEMONS[0]}" 2>/dev/null || fail "sshd ended: $(cat "$WORK/sshd.log")"
    sleep 0.5
done
ssh -F "$WORK/ssh_config" reelprep-node true || fail "no ssh login: $(cat "$WORK/sshd.log")"

make_clips
list_jobs
echo "ssh -F $WORK/ssh_config reelprep-node" >"$WORK/nodes.txt"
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
echo "job list through parallel over ssh: ok"
