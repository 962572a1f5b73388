#!/usr/bin/env bash
# Installs the Debian packages Velotyp needs (only those missing; apt is not
# touched when everything is there), then configures and builds it with Ninja.
#
#   scripts/setup.sh [--no-build] [--build-dir DIR] [--target NAME]... [-- CMAKE-ARGS...]
#
# Without arguments it builds everything into build/ (release with debug info,
# two jobs). CC and CXX choose the compiler of a new build folder as usual.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What the build, the tests, the desktop tests and the benchmarks use.
packages=(
    # tool chain
    cmake ninja-build g++ pkg-config clang libclang-rt-14-dev llvm-14 clang-format clang-tidy
    # compiler cache: the five build folders of the test command share objects
    ccache
    # toolkit (Core, Gui, Widgets, PrintSupport, Test) and its platform plugins
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
    # Qt's own texts (dialog buttons, the printer dialog) in the user's language
    qt6-translations-l10n
    # printing: libcups for the jobs, a CUPS server and its tools for the tests
    libcups2-dev cups cups-client cups-bsd cups-filters cups-ipp-utils
    # fonts: "Courier New" resolves to Liberation Mono only with fonts-liberation
    fontconfig fonts-liberation fonts-liberation2 fonts-dejavu-core
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev poppler-utils python3 time procps
    # the PDF writer: the face subsetter and zlib; PDF checkers for the tests
    libharfbuzz-dev libfontconfig-dev libfreetype-dev zlib1g-dev qpdf mupdf-tools ghostscript
    # the ESC/P bar code test reads its printout back
    zbar-tools
    # desktop tests: a virtual X server, a window manager with a tray, X tools
    xvfb xauth icewm x11-utils xdotool imagemagick
    # desktop tests read the windows' texts as a screen reader does
    dbus-daemon at-spi2-core libglib2.0-bin
    # the Debian package: dependencies from the binaries, checks, manual pages,
    # hardening-check, a clean root to install it into
    dpkg-dev file lintian appstream man-db desktop-file-utils devscripts debootstrap curl
)

build=yes
build_dir=build
targets=()
cmake_args=()
while (($#)); do
    case $1 in
        --no-build) build=no ;;
        --build-dir) build_dir=${2:?--build-dir needs a folder}; shift ;;
        --target) targets+=("${2:?--target needs a name}"); shift ;;
        --) shift; cmake_args=("$@"); break ;;
        -h|--help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "setup.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
    esac
    shift
done
[[ $build_dir = /* ]] || build_dir=$repo/$build_dir

sudo=""
policy=/usr/sbin/policy-rc.d

say() { printf 'setup: %s\n' "$*"; }

missing_packages() {
    local p status
    for p in "${packages[@]}"; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
        [[ $status == installed ]] || printf '%s\n' "$p"
    done
}

# A system CUPS server listens on this socket; the tests never use it (they run
# their own server through CUPS_SERVER), but installing cups must not leave one
# running that the machine did not have before.
system_cups_running() { [[ -S /run/cups/cups.sock ]] || pgrep -x cups-browsed >/dev/null 2>&1; }

stop_system_cups() {
    say "stopping the system CUPS server that installing cups started"
    if [[ -d /run/systemd/system ]]; then
        $sudo systemctl stop cups-browsed.service cups.service cups.socket cups.path 2>/dev/null || true
        $sudo systemctl disable cups-browsed.service cups.service cups.socket cups.path 2>/dev/null || true
    else
        $sudo invoke-rc.d cups-browsed stop 2>/dev/null || true
        $sudo invoke-rc.d cups stop 2>/dev/null || true
    fi
}

install_packages() {
    local -a missing
    mapfile -t missing < <(missing_packages)
    if ((${#missing[@]} == 0)); then
        say "all ${#packages[@]} Debian packages are installed"
        return
    fi
    say "installing ${#missing[@]} Debian packages: ${missing[*]}"

    if ((EUID != 0)); then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "setup: not root and no sudo; as root run: apt-get install ${missing[*]}" >&2
            exit 1
        fi
    fi

    local cups_before=no
    system_cups_running && cups_before=yes

    # Keep package scripts from starting services while we install (a container
    # has no init to stop them again). An existing policy is left as it is.
    local policy_ours=no
    if [[ ! -e $policy ]]; then
        printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
        $sudo chmod 0755 "$policy"
        policy_ours=yes
        trap '$sudo rm -f "$policy"' EXIT
    fi

    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600)
    $sudo "${apt[@]}" update
    $sudo "${apt[@]}" install --no-install-recommends "${missing[@]}"

    if [[ $policy_ours == yes ]]; then
        $sudo rm -f "$policy"
        trap - EXIT
    fi
    if [[ $cups_before == no ]] && system_cups_running; then
        stop_system_cups
    fi

    mapfile -t missing < <(missing_packages)
    if ((${#missing[@]})); then
        echo "setup: still missing after apt-get: ${missing[*]}" >&2
        exit 1
    fi
}

build_tree() {
    local jobs=${VELOTYP_JOBS:-2}
    local -a cache=()
    # Through ccache, with paths taken relative to the checkout, so that another
    # clone of the tree (a CI run, a second work tree) finds the same objects.
    if command -v ccache >/dev/null 2>&1 && [[ ${VELOTYP_CCACHE:-yes} != no ]]; then
        cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        export CCACHE_BASEDIR=$repo CCACHE_NOHASHDIR=1
    fi
    say "configuring $build_dir"
    cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cache[@]}" \
        "${cmake_args[@]}"
    say "building ${targets[*]:-everything} in $build_dir with $jobs jobs"
    local -a target_args=()
    ((${#targets[@]})) && target_args=(--target "${targets[@]}")
    cmake --build "$build_dir" -j "$jobs" "${target_args[@]}"
}

install_packages
[[ $build == yes ]] && build_tree
exit 0
