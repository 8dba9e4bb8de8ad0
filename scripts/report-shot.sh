#!/usr/bin/env bash
# Makes the HTML report of a week of demo logs and looks at it as a browser does: a screenshot
# 1280 pixels wide and the first pages as printed on A4 (headless chromium, then pdftoppm).
# Usage: scripts/report-shot.sh [OUTDIR]  (default build/shots)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${1:-$ROOT/build/shots}
source "$ROOT/scripts/setup.sh"
vdx_need_packages "${VDX_REPORT_SHOT_PACKAGES[@]}"
[[ -x $ROOT/build/bin/vdxreport ]] || vdx_build
mkdir -p "$OUT"

# Fixed dates, so that the pictures do not change from day to day.
DEMO=$ROOT/build/demo/report-logs
if [[ ! -d $DEMO ]]; then
    "$ROOT/build/bin/vdxgenlogs" --out "$DEMO" --from 2024-03-04 --days 7 --hosts 60 --size 12M --seed 7 --http \
        --mask 'pack%Y%m%d.txt' --host-mask 'http%Y%m%d.txt' >/dev/null
fi
"$ROOT/build/bin/vdxreport" --path "$DEMO" --mask 'pack%Y%m%d.txt' --host-path "$DEMO" \
    --host-mask 'http%Y%m%d.txt' --from 2024-03-04 --to 2024-03-10 --unit kb \
    --format html --output "$OUT/report.html" --chart "$OUT/report-chart.png"

# Chromium runs as root only without its sandbox; its complaints about the missing session bus
# are of no interest here.
browser=(chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-pdf-header-footer)
"${browser[@]}" --window-size=1280,1200 --screenshot="$OUT/report-1280.png" "file://$OUT/report.html" 2>/dev/null
"${browser[@]}" --print-to-pdf="$OUT/report.pdf" "file://$OUT/report.html" 2>/dev/null
pdftoppm -png -r 60 -f 1 -l 2 "$OUT/report.pdf" "$OUT/report-print"
ls -l "$OUT"/report*
