# Shared by run.sh and test.sh: installs missing Debian packages and builds into build/.
# Sourced, not run; expects ROOT to be set.

vdx_need_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    ((${#missing[@]} == 0)) && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

vdx_build() {
    local build_dir="$ROOT/build"
    if [[ ! -f $build_dir/build.ninja ]]; then
        cmake -S "$ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$build_dir" -- -j"$(nproc)" "$@"
}

# qt6-translations-l10n: Qt's own dialogs and buttons in Russian, as the rest of the window.
VDX_BUILD_PACKAGES=(build-essential cmake ninja-build qt6-base-dev qt6-svg-dev libgtest-dev qt6-translations-l10n)
# Only for looking at the HTML report as a browser shows it and prints it (scripts/report-shot.sh).
VDX_REPORT_SHOT_PACKAGES=(chromium poppler-utils)
# The download tests talk to a real FTP server on 127.0.0.1.
VDX_TEST_PACKAGES=(python3-pyftpdlib)
# The sanitizer build of CI (tests/run_sanitized.sh) and the fuzz targets (tests/fuzz/run.sh) use clang
# and its sanitizer run-times.
VDX_SANITIZE_PACKAGES=(clang libclang-rt-dev)
