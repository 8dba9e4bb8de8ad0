#!/usr/bin/env bash
# Times the loading of filters.cs and resolv.cs and the import of a configuration at 10 thousand,
# 100 thousand and a million rows (ROWS="..." to change): one sort per load in all, so the times
# grow with the rows about linearly. Prints seconds per step and the peak resident memory.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VDX_BUILD_DIR:-$ROOT/build}
[[ -f $BUILD/build.ninja ]] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target vdxbench_tables >/dev/null
# shellcheck disable=SC2086
/usr/bin/time -f "peak resident memory: %M KB" "$BUILD/bin/vdxbench_tables" ${ROWS:-10000 100000 1000000}
