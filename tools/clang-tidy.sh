#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over our own sources, using the build's
# compile_commands.json. Exits non-zero when it finds anything.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages clang-tidy
# A build first: the compile commands and the generated Qt sources must exist.
build_reelprep
# Our source folders, and only them: nothing generated in a build directory.
root_pattern=$(printf '%s' "$REPO_ROOT" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
own_sources="^$root_pattern/(jobs|runner|frontend|offload|probe|app|cli|tests|bench)/"
run-clang-tidy -p "$BUILD_DIR" -quiet -j "$(nproc)" -header-filter="$own_sources" \
    "$own_sources"
echo "clang-tidy: no findings in our sources"
