#!/usr/bin/env bash
# The installed user unit reelprep-watch@.service: in lib/systemd/user under the prefix, naming
# the installed reelprep-cli, and accepted by systemd-analyze for a folder with a space in it.
# Exits 77 (skipped) without systemd-analyze.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
command -v systemd-analyze >/dev/null || { echo "skipped: no systemd-analyze"; exit 77; }

unit=$PREFIX/lib/systemd/user/reelprep-watch@.service
[ -f "$unit" ] || fail "not installed: $unit"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$exec_start" = "$PREFIX/bin/reelprep-cli --watch=%f \$REELPREP_WATCH_OPTIONS" ] ||
    fail "ExecStart is \"$exec_start\""
grep -qx 'SuccessExitStatus=130' "$unit" || fail "exit 130 is not a success in $unit"

# An instance as `systemd-escape --path` names it; verify finds the program and the manual page.
instance=$(systemd-escape --path "/srv/foot age")
mkdir "$PREFIX/check"
cp "$unit" "$PREFIX/check/reelprep-watch@$instance.service"
output=$(cd "$PREFIX/check" && MANPATH="$PREFIX/share/man" \
    systemd-analyze verify "./reelprep-watch@$instance.service" 2>&1) ||
    fail "systemd-analyze verify: $output"
[ -z "$output" ] || fail "systemd-analyze verify warns: $output"
echo "reelprep-watch@.service installed in lib/systemd/user and verified"
