#!/usr/bin/env bash
# Installs what is missing, builds Reelprep and runs every test (no display needed).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
build_reelprep
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 "$@"
