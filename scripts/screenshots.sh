#!/usr/bin/env bash
# Takes pictures of the main window, the data table and the rules window after an analysis of the
# demo logs, and of every page of the options dialog, under a virtual X server.
# Usage: scripts/screenshots.sh [OUTDIR]  (default build/shots)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${1:-$ROOT/build/shots}
mkdir -p "$OUT"
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed: sudo apt-get install -y xvfb xauth" >&2; exit 1; }
DEMO=$ROOT/build/demo/logs
if [[ ! -d $DEMO ]]; then
    "$ROOT/build/bin/vdxgenlogs" --out "$DEMO" --last-days 30 --hosts 400 --size 40M --seed 7 --http \
        --mask 'pack%Y%m%d.txt' --host-mask 'http%Y%m%d.txt'
fi
VDX_SCREENSHOT_DIR=$OUT VDX_SCREENSHOT_LOGS=$DEMO QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$ROOT/build/bin/gui_tests" --gtest_filter='Screenshots.*'
ls -l "$OUT"
