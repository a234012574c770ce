#!/usr/bin/env bash
# Installs what is missing, builds Reelprep and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
build_reelprep
exec "$BUILD_DIR/app/reelprep" "$@"
