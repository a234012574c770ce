#!/usr/bin/env bash
# Installs what is missing, builds Reelprep and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
# What it starts, and the probe helper the runs use: not the tests and benchmarks.
BUILD_TARGETS=(reelprep reelprep-cli reelprep-probe)
build_reelprep
exec "$BUILD_DIR/app/reelprep" "$@"
