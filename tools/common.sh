# Shared by start.sh and test.sh: installs what is missing and builds. Source it, don't run it.
set -euo pipefail

REPO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# REELPREP_SANITIZE=address (ASan + UBSan) or thread (TSan) builds with sanitizers, by default
# in a build directory of its own (build-address, build-thread).
SANITIZE=${REELPREP_SANITIZE:-}
BUILD_DIR=${REELPREP_BUILD_DIR:-$REPO_ROOT/build${SANITIZE:+-$SANITIZE}}
PACKAGES=(cmake g++ make pkg-config qt6-base-dev libavformat-dev libxxhash-dev ffmpeg dbus dpkg-dev
    appstream)

# Installs the Debian packages that are not there yet, as root or through sudo.
install_missing_packages() {
    local missing=() package
    for package in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Reelprep needs these Debian packages; please install them as root:" >&2
            echo "  apt-get install ${missing[*]}" >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    echo "Installing ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

# What build_reelprep builds: every target (the tests and benchmarks too) unless set to some.
BUILD_TARGETS=()

# Configures and builds; extra arguments go to CMake's configure step.
build_reelprep() {
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S "$REPO_ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DREELPREP_WERROR="$werror" -DREELPREP_SANITIZE="$SANITIZE" "$@"
    cmake --build "$BUILD_DIR" --parallel "$(nproc)" ${BUILD_TARGETS[@]+--target "${BUILD_TARGETS[@]}"}
}
