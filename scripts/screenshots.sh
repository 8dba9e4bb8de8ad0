#!/usr/bin/env bash
# Looks at the window as a user meets it: starts the analyser under a virtual X server, drives it
# with the keyboard and the mouse (xdotool) over the demo logs of the last 30 days and grabs the
# screen (ImageMagick's import). Pictures: the window at 802x600 and at 1280x900 after a one-day
# and a 30-day analysis, the chart with its values, the file chooser of "Выбор", the help window;
# then the dialogs (every page of the options dialog too), the rules window and the window during
# an FTP download, drawn from the widgets by vdxshots.
# Usage: scripts/screenshots.sh [OUTDIR]   (default build/shots; needs xvfb xauth xdotool imagemagick)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${1:-$ROOT/build/shots}
BIN=$ROOT/build/bin
mkdir -p "$OUT"
for tool in xvfb-run xdotool import convert; do
    command -v $tool >/dev/null ||
        { echo "$tool is needed: sudo apt-get install -y xvfb xauth xdotool imagemagick" >&2; exit 1; }
done
DEMO=$ROOT/build/demo/logs
if [[ ! -d $DEMO ]]; then
    "$BIN/vdxgenlogs" --out "$DEMO" --last-days 30 --hosts 400 --size 40M --seed 7 --http \
        --mask 'pack%Y%m%d.txt' --host-mask 'http%Y%m%d.txt'
fi

# The programs in a scratch folder of their own, so that their settings and data are the demo's.
WORK=$(mktemp -d)
trap 'cat "$WORK/stderr.txt" 2>/dev/null | grep -v XDG_RUNTIME || true; rm -rf "$WORK"' EXIT
cp "$BIN/vdxanalyzer" "$BIN/vdxreport" "$BIN/vdxAnalyzer.html" "$WORK/"
"$WORK/vdxreport" --add-filter "Демо: последние 30 дней" --path "$DEMO" --mask 'pack%Y%m%d.txt' \
    --host-path "$DEMO" --host-mask 'http%Y%m%d.txt' >/dev/null

# settings WIDTH HEIGHT VALUES: the window fills the screen, the rules window stays closed.
settings() {
    printf '[Main]\r\nShowRulez=0\r\nSavePoz=0\r\nSaveWidth=%s\r\nSaveHeight=%s\r\nGrafShowValue=%s\r\n' \
        "$1" "$2" "$3" >"$WORK/vdxAnalyzer.ini"
}

# shot NAME WIDTHxHEIGHT STEP... : one start of the analyser on a screen of that size; each step is
# a shell command run against it ($WIN is the window), then the screen goes to NAME.png.
shot() {
    local name=$1 size=$2
    shift 2
    xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
        work=$1; out=$2; cd "$3"; shift 3
        "$work/vdxanalyzer" >/dev/null 2>>"$work/stderr.txt" & pid=$!
        for _ in $(seq 50); do WIN=$(xdotool search --name "^Vardex" 2>/dev/null | head -1) && [[ -n $WIN ]] && break; sleep 0.2; done
        sleep 1
        xdotool mousemove 500 300 click 1
        for step in "$@"; do eval "$step"; done
        sleep 0.5
        import -window root "$out"
        kill $pid
    ' _ "$WORK" "$OUT/$name.png" "${SHOT_CWD:-$WORK}" "$@"
    echo "$OUT/$name.png"
}

# The period menu under "Период с": "Вчера", or "Последние" > "Последние 30 дней".
YESTERDAY='xdotool mousemove 40 15 click 1; sleep 0.4; xdotool key Down Down Return; sleep 0.3'
LAST30='xdotool mousemove 40 15 click 1; sleep 0.4; xdotool key Down Down Down Down Right; sleep 0.4; xdotool key Up Return; sleep 0.3'
ANALYSE='xdotool key alt+a; sleep 1; for _ in $(seq 60); do xdotool search --name "\[" >/dev/null && break; sleep 0.5; done; sleep 1'

settings 802 600 0
shot main-802-day 802x600 "$YESTERDAY" "$ANALYSE"
shot main-802-30days 802x600 "$LAST30" "$ANALYSE"
# The chooser opens in the working folder: the demo logs.
SHOT_CWD=$DEMO shot file-chooser 802x600 'xdotool mousemove 275 41 click 1; sleep 1.5'
settings 1280 900 1
shot main-1280-day 1280x900 "$YESTERDAY" "$ANALYSE"
shot main-1280-30days 1280x900 "$LAST30" "$ANALYSE"
convert "$OUT/main-1280-30days.png" -crop 980x162+300+664 +repage "$OUT/chart-values.png"
shot help 1280x900 'xdotool key F1; sleep 1.5'

# The dialogs, the rules window and a download, drawn by vdxshots on the same kind of screen.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$BIN/vdxshots" "$OUT" "$DEMO"
ls -l "$OUT"
