#!/usr/bin/env bash
# Builds the engine tests and vdxreport with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-sanitize/ (-O1 with line tables only, without the window program) and runs them: the
# engine tests in one process (one process per test would start the sanitizers' run-time some 600
# times) and the vdxreport script tests through ctest. Any finding of either sanitizer fails the run.
# .ci/run calls it after ./test.sh.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/setup.sh"
vdx_need_packages "${VDX_BUILD_PACKAGES[@]}" "${VDX_SANITIZE_PACKAGES[@]}"

BUILD=$ROOT/build-sanitize
SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# A folder configured for another compiler (gcc, before this build moved to clang) starts afresh.
if [[ -f $BUILD/CMakeCache.txt ]] && ! grep -q '^CMAKE_CXX_COMPILER:FILEPATH=.*clang++' "$BUILD/CMakeCache.txt"; then
    rm -rf "$BUILD"
fi
if [[ ! -f $BUILD/build.ninja ]]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # A build type of its own, so that no optimisation flags of another one are added.
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Sanitize \
        -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only $SANITIZE" -DCMAKE_EXE_LINKER_FLAGS="$SANITIZE" \
        -DVDX_BUILD_GUI=OFF >/dev/null
fi
cmake --build "$BUILD" --target engine_tests vdxreport -- -j"$(nproc)"
cd "$BUILD"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
bin/engine_tests --gtest_brief=1
ctest --output-on-failure -j"$(nproc)" -R '^vdxreport_'
