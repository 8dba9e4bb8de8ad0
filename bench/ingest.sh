#!/usr/bin/env bash
# Ingest benchmark: times vdxreport on about 1 GB of generated packet logs and compares it
# with `cat | wc -l` and an awk script that sums the same records per address.
#
# Environment:
#   VDX_BUILD_DIR     use this existing build instead of building ./build
#   SIZE              total size of the packet logs (default 1G; suffixes K, M, G)
#   DAYS              number of daily files (default 30)
#   HOSTS             number of distinct addresses (default 3000)
#   SEED              generator seed (default 1)
#   FROM              first day of the logs (default 2024-01-01)
#   LOG_DIR           where the logs are cached (default BUILD/bench-logs)
#   VDX_REPORT_ARGS   extra options for vdxreport, for example "--cpu 2"
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/bench_logs.sh"

[[ "$DAYS" =~ ^[1-9][0-9]*$ ]] || die "DAYS must be a positive number"
LAST="$(date -d "$FROM + $((DAYS - 1)) days" +%F)" || die "bad FROM date '$FROM'"

# --- build ----------------------------------------------------------------------------------
if [[ -n "${VDX_BUILD_DIR:-}" ]]; then
    BUILD="$(cd "$VDX_BUILD_DIR" && pwd)"
    GEN="$BUILD/bin/vdxgenlogs"
else
    BUILD="$ROOT/build"
    GEN="$BUILD/bin/vdxgenlogs"
    mkdir -p "$BUILD"
    BUILD_LOG="$BUILD/bench-build.log"
    log "building in $BUILD (log: $BUILD_LOG)"
    configured=1
    if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
        cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$BUILD_LOG" 2>&1 || configured=0
    fi
    if ((configured)); then
        if ! cmake --build "$BUILD" >>"$BUILD_LOG" 2>&1; then
            log "note: the full build failed (see $BUILD_LOG); building the log generator alone"
            cmake --build "$BUILD" --target vdxgenlogs >>"$BUILD_LOG" 2>&1 || configured=0
        fi
    fi
    if ((!configured)); then
        log "note: CMake could not build the log generator; compiling it directly"
        GEN="$BUILD/bench-tools/bin/vdxgenlogs"
        mkdir -p "$(dirname "$GEN")"
        "${CXX:-c++}" -O2 -std=c++20 -o "$GEN" "$ROOT/tools/genlogs.cpp"
    fi
fi
[[ -x "$GEN" ]] || die "log generator not found at $GEN"
REPORT="$BUILD/bin/vdxreport"
LOG_DIR="${LOG_DIR:-$BUILD/bench-logs}"

# --- sample logs, reused while the parameters and the generator stay the same ----------------
bench_logs

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# Warm the page cache so that every tool reads from memory.
cat "${FILES[@]}" >/dev/null

# --- (a) vdxreport ----------------------------------------------------------------------------
REPORT_STATE="missing"
REPORT_SECS="" RECORDS="" PEAK_KB=""
if [[ -x "$REPORT" ]]; then
    # shellcheck disable=SC2206
    extra=(${VDX_REPORT_ARGS:-})
    cmd=("$REPORT" --path "$LOG_DIR" --mask "$MASK" --from "$FROM" --to "$LAST" --format json --resolv 0
        "${extra[@]}")
    if [[ -x /usr/bin/time ]]; then cmd=(/usr/bin/time -f %M -o "$TMP/peak" "${cmd[@]}"); fi
    t0=$(now)
    if "${cmd[@]}" >"$TMP/report.json" 2>"$TMP/report.err"; then
        t1=$(now)
        REPORT_SECS=$(elapsed "$t0" "$t1")
        if command -v python3 >/dev/null; then
            RECORDS=$(python3 -c 'import json, sys; print(int(json.load(sys.stdin)["records"]))' \
                <"$TMP/report.json" 2>/dev/null || true)
        fi
        if [[ -z "$RECORDS" ]]; then
            RECORDS=$(grep -o '"records"[[:space:]]*:[[:space:]]*[0-9]*' "$TMP/report.json" | head -n 1 |
                sed 's/.*://; s/[[:space:]]//g' || true)
        fi
        [[ -f "$TMP/peak" ]] && PEAK_KB=$(tail -n 1 "$TMP/peak")
        if [[ "$RECORDS" =~ ^[0-9]+$ ]]; then REPORT_STATE="ok"; else REPORT_STATE="no-records"; fi
    else
        REPORT_STATE="failed"
    fi
fi

# --- (b) cat | wc -l ----------------------------------------------------------------------------
t0=$(now)
LINES=$(cat "${FILES[@]}" | wc -l)
t1=$(now)
WC_SECS=$(elapsed "$t0" "$t1")

# --- (c) awk: bytes sent + received per source and per destination ------------------------------
if command -v mawk >/dev/null; then
    AWK=mawk AWK_NAME=mawk
else
    AWK=awk AWK_NAME="awk ($(basename "$(readlink -f "$(command -v awk)")"))"
fi
cat >"$TMP/sum.awk" <<'EOF'
# Record lines start with a space: PROTO SRC [(MAC)] SPORT DST [(MAC)] DPORT SENT RECV [TOS]
/^ / {
    i = 3
    if (substr($i, 1, 1) == "(") i++
    i++
    dst = $i
    i++
    if (substr($i, 1, 1) == "(") i++
    i++
    v = $i + $(i + 1)
    src_sum[$2] += v
    dst_sum[dst] += v
    n++
}
END {
    for (a in src_sum) { printf "S %s %.0f\n", a, src_sum[a]; ns++ }
    for (a in dst_sum) { printf "D %s %.0f\n", a, dst_sum[a]; nd++ }
    printf "%d %d %d\n", n, ns, nd > "/dev/stderr"
}
EOF
t0=$(now)
"$AWK" -f "$TMP/sum.awk" "${FILES[@]}" >"$TMP/awk.out" 2>"$TMP/awk.count"
t1=$(now)
AWK_SECS=$(elapsed "$t0" "$t1")
read -r AWK_RECORDS AWK_SRC AWK_DST <"$TMP/awk.count"

# --- report ------------------------------------------------------------------------------------
printf 'vdxAnalyzer ingest benchmark\n'
printf '  logs: %s, %d files %s .. %s, %s bytes, %s lines, %s record lines (%s)\n' \
    "$LOG_DIR" "${#FILES[@]}" "$FROM" "$LAST" "$BYTES" "$LINES" "$AWK_RECORDS" "$GEN_STATE"
printf '  %s sources and %s destinations by %s\n' "$AWK_SRC" "$AWK_DST" "$AWK_NAME"
printf '  %d CPUs; page cache warmed with cat > /dev/null; each tool run once\n\n' "$(nproc)"

awk -v bytes="$BYTES" -v lines="$LINES" \
    -v rs="$REPORT_SECS" -v rrec="$RECORDS" -v rkb="$PEAK_KB" -v rstate="$REPORT_STATE" \
    -v ws="$WC_SECS" -v as="$AWK_SECS" -v arec="$AWK_RECORDS" -v aname="$AWK_NAME" '
function rate(n, s) { return s > 0 ? sprintf("%12.0f", n / s) : sprintf("%12s", "-") }
function mbs(s) { return s > 0 ? sprintf("%9.1f", bytes / 1e6 / s) : sprintf("%9s", "-") }
BEGIN {
    printf "  %-24s %9s %12s %9s %12s %10s\n", "", "wall s", "lines/s", "MB/s", "peak RSS", "B/record"
    if (rstate == "ok") {
        peak = rkb != "" ? sprintf("%8.1f MiB", rkb / 1024) : sprintf("%12s", "n/a")
        per = (rkb != "" && rrec > 0) ? sprintf("%10.1f", rkb * 1024 / rrec) : sprintf("%10s", "n/a")
        printf "  %-24s %9.3f %s %s %12s %s\n", "vdxreport (records)", rs, rate(rrec, rs), mbs(rs), peak, per
    }
    printf "  %-24s %9.3f %s %s\n", "cat | wc -l (all lines)", ws, rate(lines, ws), mbs(ws)
    printf "  %-24s %9.3f %s %s\n", aname " sums (records)", as, rate(arec, as), mbs(as)
    printf "\n"
    if (rstate == "ok") {
        printf "  vdxreport vs %s: %.2fx the speed; vs wc -l: %.2fx the speed (same input, by wall time)\n",
            aname, as / rs, ws / rs
        if (rrec != arec)
            printf "  note: vdxreport counted %d records, %s counted %d record lines\n", rrec, aname, arec
    }
    printf "  targets: >= 4000000 record lines/s, >= 2x awk, <= 64 bytes peak memory per stored record\n"
    if (rstate == "ok") {
        printf "  result:  %.0f record lines/s [%s], %.2fx %s [%s], ", rrec / rs, (rrec / rs >= 4e6 ? "met" : "MISSED"),
            as / rs, aname, (as / rs >= 2 ? "met" : "MISSED")
        if (rkb != "" && rrec > 0)
            printf "%.1f B/record [%s]\n", rkb * 1024 / rrec, (rkb * 1024 / rrec <= 64 ? "met" : "MISSED")
        else
            printf "peak memory n/a (no /usr/bin/time)\n"
    }
}'

case "$REPORT_STATE" in
missing) printf '\n  note: %s not built yet; the vdxreport row is skipped\n' "$REPORT" ;;
failed)
    printf '\n  note: vdxreport failed; last lines of its error output:\n'
    tail -n 5 "$TMP/report.err" | sed 's/^/    /'
    ;;
no-records)
    printf '\n  note: vdxreport gave no integer "records" field in its JSON output (%s bytes of output)\n' \
        "$(wc -c <"$TMP/report.json")"
    ;;
esac
