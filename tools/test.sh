#!/usr/bin/env bash
# Installs what is missing, builds Reelprep and runs every test (no display needed).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# The job-list tests run GNU parallel, an sshd and a one-node SLURM cluster of their own;
# ExfatCardTest makes and mounts an exFAT image (losetup is in mount); ManPages and
# BashCompletion try the installed manual pages and completion with man, groff and bash;
# FormatRunTest reads what ffprobe cannot (the MPEG-1 GOP timecode) with MediaInfo;
# ReadersTest reads every output with MediaInfo, MLT's melt and GStreamer (gst-launch-1.0,
# gst-discoverer-1.0 and the decoders GNOME's players have), as the editors and players do.
# FailingCardTest builds its FUSE folder that fails reads with libfuse3 and unmounts it with
# fusermount3. FlushOrderTest traces reelprep-cli's system calls with strace. OffloadManifestTest
# checks every hash against xxhsum (xxhash) and every manifest against the schemas with xmllint
# (libxml2-utils).
install_missing_packages parallel openssh-server slurm-wlm munge exfatprogs exfat-fuse mount \
    fuse3 libfuse3-dev \
    man-db groff-base bash-completion mediainfo melt strace gstreamer1.0-tools \
    gstreamer1.0-plugins-base-apps gstreamer1.0-libav gstreamer1.0-plugins-good \
    gstreamer1.0-plugins-bad xxhash libxml2-utils
# The benchmarks never run under a sanitizer, so its build leaves them out.
configure=()
[ -n "$SANITIZE" ] && configure+=(-DREELPREP_BUILD_BENCH=OFF)
build_reelprep "${configure[@]}"
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 "$@"
