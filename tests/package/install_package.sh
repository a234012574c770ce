#!/usr/bin/env bash
# Builds the Debian package from a build directory, installs it with apt into a clean state
# (any earlier reelprep package purged first), checks what it put in place, starts the
# installed program offscreen and purges the package again. Needs root; exits 77 (skipped)
# without it. Usage: install_package.sh BUILD_DIR
set -euo pipefail
build_dir=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing a package needs root"
    exit 77
fi
# One package test at a time on the machine: another worktree's test would purge ours midway.
exec 9>/var/lock/reelprep-package-test.lock
flock 9
work=$(mktemp -d)
apt_get() {
    # Other builds on the machine may hold the package lock for a while.
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"
}
cleanup() {
    apt_get purge reelprep >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

apt_get purge reelprep >/dev/null 2>&1 || true
(cd "$build_dir" && cpack -G DEB -B "$work" >"$work/cpack.log") || {
    cat "$work/cpack.log"
    exit 1
}
package=$(ls "$work"/reelprep_*.deb)
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for needed in ffmpeg libqt6widgets6 libqt6core6; do
    grep -q "$needed" <<<"$depends" || { echo "the package does not depend on $needed"; exit 1; }
done

apt_get install --no-install-recommends "$package"
for file in /usr/bin/reelprep /usr/libexec/reelprep/reelprep-probe \
    /usr/share/applications/reelprep.desktop \
    /usr/share/icons/hicolor/scalable/apps/reelprep.svg \
    /usr/share/metainfo/org.reelprep.Reelprep.metainfo.xml \
    /usr/share/man/man1/reelprep.1 /usr/share/man/man1/reelprep-cli.1 \
    /usr/share/bash-completion/completions/reelprep-cli \
    /usr/lib/systemd/user/reelprep-watch@.service; do
    [ -f "$file" ] || { echo "not installed: $file"; exit 1; }
done
grep -qx 'ExecStart=/usr/bin/reelprep-cli --watch=%f $REELPREP_WATCH_OPTIONS' \
    /usr/lib/systemd/user/reelprep-watch@.service ||
    { echo "the user unit does not start /usr/bin/reelprep-cli"; exit 1; }
appstreamcli validate --no-net /usr/share/metainfo/org.reelprep.Reelprep.metainfo.xml
# Every program the package holds finds its libraries.
for program in $(dpkg -L reelprep | grep -E '^/usr/(bin|libexec/reelprep)/.'); do
    if ldd "$program" | grep -q 'not found'; then
        ldd "$program"
        exit 1
    fi
done

# Still running after a few seconds means it started and opened its window.
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
status=0
timeout 5 /usr/bin/reelprep >"$work/run.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
    echo "the installed reelprep ended with status $status:"
    cat "$work/run.log"
    exit 1
fi

# The installed command line finds the installed probe helper: with no ffprobe on its PATH, the
# output is still checked (a run without a prober would say so in its log).
mkdir "$work/bin" "$work/clips"
ln -s "$(command -v ffmpeg)" "$work/bin/ffmpeg"
ffmpeg -v error -f lavfi -i testsrc2=size=160x90:rate=25:duration=1 -c:v libx264 \
    "$work/clips/clip.mp4"
PATH="$work/bin" /usr/bin/reelprep-cli --quiet --log "$work/cli.log" "$work/clips"
if grep -q "could not be started" "$work/cli.log" || [ ! -f "$work/clips/clip.avi" ]; then
    echo "the installed reelprep-cli did not check its output with the probe helper:"
    cat "$work/cli.log"
    exit 1
fi

apt_get purge reelprep
[ ! -e /usr/bin/reelprep ] || { echo "/usr/bin/reelprep is left after purging"; exit 1; }
echo "package built, installed, started and removed"
