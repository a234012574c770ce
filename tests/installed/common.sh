# Shared by the tests of what `cmake --install` puts in place: installs the build into a prefix
# of its own, removed at exit. Source it with the build folder as $1.
set -euo pipefail

PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
cmake --install "$1" --prefix "$PREFIX" >/dev/null

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
