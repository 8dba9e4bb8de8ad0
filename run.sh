#!/usr/bin/env bash
# Installs what is missing, builds, writes demo logs on the first run, and starts the analyser.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$ROOT/scripts/setup.sh"

vdx_need_packages "${VDX_BUILD_PACKAGES[@]}"
vdx_build

# Demo logs for the last 30 days, so that the first start has something to show.
DEMO="$ROOT/build/demo"
if [[ ! -f $DEMO/.written ]]; then
    echo "Writing demo logs for the last 30 days into $DEMO ..."
    "$ROOT/build/bin/vdxgenlogs" --out "$DEMO/logs" --last-days 30 --hosts 400 --size 40M --seed 7 --http \
        --mask 'pack%Y%m%d.txt' --host-mask 'http%Y%m%d.txt'
    touch "$DEMO/.written"
fi
# ... and a filter set over them, stored next to the programs like any other.
DEMO_SET="Демо: последние 30 дней"
if [[ ! -f $DEMO/.filter-added ]]; then
    "$ROOT/build/bin/vdxreport" --add-filter "$DEMO_SET" --path "$DEMO/logs" --mask 'pack%Y%m%d.txt' \
        --host-path "$DEMO/logs" --host-mask 'http%Y%m%d.txt'
    touch "$DEMO/.filter-added"
fi
# ... with a night and a day price and two ticked rules, so that the first start shows a cost and
# coloured cells.
if [[ ! -f $DEMO/.prices-added ]]; then
    "$ROOT/build/bin/vdxreport" --add-price 00:00-08:00=0.50 --filter "$DEMO_SET"
    "$ROOT/build/bin/vdxreport" --add-price 08:00-00:00=1.20 --filter "$DEMO_SET"
    "$ROOT/build/bin/vdxreport" --add-rule dst-port:443 --colour '$008000'
    "$ROOT/build/bin/vdxreport" --add-rule dst-port:53 --colour '$800080'
    touch "$DEMO/.prices-added"
fi

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
    cat <<TXT
No display found. Start the analyser under a virtual X server:
    sudo apt-get install -y xvfb xauth && xvfb-run -a $ROOT/build/bin/vdxanalyzer
or from a desktop session, or with a headless report:
    $ROOT/build/bin/vdxreport --from $(date -d '29 days ago' +%F) --to $(date +%F)
TXT
    exit 1
fi
exec "$ROOT/build/bin/vdxanalyzer" "$@"
