#!/usr/bin/env bash
# Window benchmark: the analysis pressed in the main window against vdxreport over the same
# ~1 GB of packet logs (the logs bench/ingest.sh makes, shared with it), then title sorting and
# filter changes in the window over the first half of the days (about 10 million records).
#
# Environment:
#   VDX_BUILD_DIR     use this existing build instead of building ./build
#   SIZE, DAYS, HOSTS, SEED, FROM, LOG_DIR   as for bench/ingest.sh (same defaults, same cache)
#   VDX_REPORT_ARGS   extra options for vdxreport, for example "--cpu 2"
#   VIEW_DAYS         days of the sort and filter run (default: half of DAYS)
#   RUNS              runs of vdxreport and of the window's analysis, in turn; the ratio takes the
#                     fastest of each (default 1)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/bench_logs.sh"

[[ "$DAYS" =~ ^[1-9][0-9]*$ ]] || die "DAYS must be a positive number"
VIEW_DAYS="${VIEW_DAYS:-$(((DAYS + 1) / 2))}"
[[ "$VIEW_DAYS" =~ ^[1-9][0-9]*$ ]] || die "VIEW_DAYS must be a positive number"
RUNS="${RUNS:-1}"
[[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number"
LAST="$(date -d "$FROM + $((DAYS - 1)) days" +%F)" || die "bad FROM date '$FROM'"
VIEW_LAST="$(date -d "$FROM + $((VIEW_DAYS - 1)) days" +%F)"

# --- build ----------------------------------------------------------------------------------
if [[ -n "${VDX_BUILD_DIR:-}" ]]; then
    BUILD="$(cd "$VDX_BUILD_DIR" && pwd)"
else
    BUILD="$ROOT/build"
    mkdir -p "$BUILD"
fi
BUILD_LOG="$BUILD/bench-build.log"
if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
    log "configuring $BUILD (log: $BUILD_LOG)"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$BUILD_LOG" 2>&1 ||
        die "cmake failed; see $BUILD_LOG"
fi
log "building vdxreport, vdxgenlogs and vdxbench_window in $BUILD (log: $BUILD_LOG)"
cmake --build "$BUILD" --target vdxreport vdxgenlogs vdxbench_window >>"$BUILD_LOG" 2>&1 ||
    die "the build failed; see $BUILD_LOG"
GEN="$BUILD/bin/vdxgenlogs"
REPORT="$BUILD/bin/vdxreport"
WINDOW="$BUILD/bin/vdxbench_window"
BUILD_TYPE="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")"
[[ "$BUILD_TYPE" == Release ]] || log "note: $BUILD is a '$BUILD_TYPE' build, not Release"
LOG_DIR="${LOG_DIR:-$BUILD/bench-logs}"

# --- sample logs, shared with ingest.sh: same parameters line, same folder ------------------
bench_logs

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# Warm the page cache so that both runs read from memory.
cat "${FILES[@]}" >/dev/null

printf 'vdxAnalyzer window benchmark\n'
printf '  logs: %s, %d files %s .. %s, %s bytes (%s); %d CPUs\n\n' \
    "$LOG_DIR" "${#FILES[@]}" "$FROM" "$LAST" "$BYTES" "$GEN_STATE" "$(nproc)"

# --- (1, 2) vdxreport and the window's analysis over the whole period, RUNS times each in turn ---
# shellcheck disable=SC2206
extra=(${VDX_REPORT_ARGS:-})
REPORT_SECS="" WINDOW_SECS=""
for ((run = 1; run <= RUNS; run++)); do
    cmd=("$REPORT" --path "$LOG_DIR" --mask "$MASK" --from "$FROM" --to "$LAST" --format json --resolv 0
        "${extra[@]}")
    [[ -x /usr/bin/time ]] && cmd=(/usr/bin/time -f %M -o "$TMP/report.peak" "${cmd[@]}")
    t0=$(now)
    "${cmd[@]}" >"$TMP/report.json" 2>"$TMP/report.err" || {
        tail -n 5 "$TMP/report.err" >&2
        die "vdxreport failed"
    }
    t1=$(now)
    secs=$(elapsed "$t0" "$t1")
    REPORT_RECORDS=$(grep -o '"records"[[:space:]]*:[[:space:]]*[0-9]*' "$TMP/report.json" | head -n 1 |
        sed 's/.*://; s/[[:space:]]//g' || true)
    REPORT_PEAK="n/a"
    [[ -f "$TMP/report.peak" ]] && REPORT_PEAK=$(awk '{ v = $1 } END { printf "%.1f", v / 1024 }' "$TMP/report.peak")
    printf 'vdxreport_s=%s records=%s peak_mib=%s\n' "$secs" "${REPORT_RECORDS:-?}" "$REPORT_PEAK"
    REPORT_SECS=$(awk -v a="$REPORT_SECS" -v b="$secs" 'BEGIN { print (a == "" || b < a) ? b : a }')

    t0=$(now)
    "$WINDOW" --path "$LOG_DIR" --mask "$MASK" --from "$FROM" --to "$LAST" --analysis-only \
        >"$TMP/window-all.txt" 2>"$TMP/window-all.err" || {
        cat "$TMP/window-all.err" >&2
        die "vdxbench_window failed"
    }
    t1=$(now)
    cat "$TMP/window-all.txt"
    printf 'window_process_s=%s (start, analysis, exit)\n' "$(elapsed "$t0" "$t1")"
    secs=$(sed -n 's/^analysis_s=\([0-9.]*\).*/\1/p' "$TMP/window-all.txt")
    WINDOW_RECORDS=$(sed -n 's/^analysis_s=.* records=\([0-9-]*\).*/\1/p' "$TMP/window-all.txt")
    WINDOW_SECS=$(awk -v a="$WINDOW_SECS" -v b="$secs" 'BEGIN { print (a == "" || b < a) ? b : a }')
done
awk -v w="$WINDOW_SECS" -v r="$REPORT_SECS" -v n="$RUNS" 'BEGIN {
    ratio = w / r
    printf "ratio window/vdxreport=%.2f (window %.3f s, vdxreport %.3f s, best of %d) target<=1.05 [%s]\n",
        ratio, w, r, n, ratio <= 1.05 ? "met" : "MISSED"
}'
if [[ -n "$REPORT_RECORDS" && "$WINDOW_RECORDS" != "$REPORT_RECORDS" ]]; then
    printf 'note: the window counted %s records, vdxreport %s\n' "$WINDOW_RECORDS" "$REPORT_RECORDS"
fi
grep -v -e '^$' -e XDG_RUNTIME_DIR -e 'does not support raise' "$TMP/window-all.err" | sed 's/^/note: /' || true

# --- (3) title sorting and filter changes over the first VIEW_DAYS days -----------------------
printf '\nwindow over %s .. %s (%s days): sorting and filtering\n' "$FROM" "$VIEW_LAST" "$VIEW_DAYS"
"$WINDOW" --path "$LOG_DIR" --mask "$MASK" --from "$FROM" --to "$VIEW_LAST" 2>"$TMP/window-view.err" || {
    cat "$TMP/window-view.err" >&2
    die "vdxbench_window failed"
}
grep -v -e '^$' -e XDG_RUNTIME_DIR -e 'does not support raise' "$TMP/window-view.err" | sed 's/^/note: /' || true
