#!/usr/bin/env bash
# Times a recalculation over 10 million generated traffic records (RECORDS=... to change):
# without a filter, with the table already in time order, with a time-of-day window, and with the
# table sorted by another column. Prints seconds per million records.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VDX_BUILD_DIR:-$ROOT/build}
[[ -f $BUILD/build.ninja ]] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target vdxbench_recalc >/dev/null
/usr/bin/time -f "peak resident memory: %M KB" "$BUILD/bin/vdxbench_recalc" "${RECORDS:-10000000}"
