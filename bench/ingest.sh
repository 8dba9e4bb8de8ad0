#!/usr/bin/env bash
# Ingest benchmark: times vdxreport on about 1 GB of generated packet logs and compares it
# with `cat | wc -l` and an awk script that sums the same records per address. vdxreport runs
# three times: over the daily files with its reader threads, the same with one thread, and over
# the days joined into one file read whole (--file, as a single-file filter set reads it).
#
# Environment:
#   VDX_BUILD_DIR     use this existing build instead of building ./build
#   SIZE              total size of the packet logs (default 1G; suffixes K, M, G)
#   DAYS              number of daily files (default 30)
#   HOSTS             number of distinct addresses (default 3000)
#   SEED              generator seed (default 1)
#   FROM              first day of the logs (default 2024-01-01)
#   SPREAD            zipf (default) or uniform: how records are spread over the addresses
#   LOG_DIR           where the logs are cached (default BUILD/bench-logs, BUILD/bench-logs-uniform)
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
if [[ "$SPREAD" == uniform ]]; then LOG_DIR="${LOG_DIR:-$BUILD/bench-logs-uniform}"; fi
LOG_DIR="${LOG_DIR:-$BUILD/bench-logs}"

# --- sample logs, reused while the parameters and the generator stay the same ----------------
bench_logs

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# Warm the page cache so that every tool reads from memory.
cat "${FILES[@]}" >/dev/null

# The days joined into one file, remade when the daily files change.
WHOLE="$LOG_DIR/whole/all-days.log"
if [[ ! -f "$WHOLE" || "$(stat -c %s "$WHOLE")" != "$BYTES" || "$LOG_DIR/.bench-params" -nt "$WHOLE" ]]; then
    mkdir -p "$LOG_DIR/whole"
    cat "${FILES[@]}" >"$WHOLE.tmp" && mv "$WHOLE.tmp" "$WHOLE"
fi
cat "$WHOLE" >/dev/null

# --- (a) vdxreport ----------------------------------------------------------------------------
# run_report NAME ARGS...: one run; appends "NAME STATE SECONDS RECORDS PEAK_KB" to $TMP/report.rows.
run_report() {
    local name="$1" state="missing" secs="" records="" peak=""
    shift
    if [[ -x "$REPORT" ]]; then
        # shellcheck disable=SC2206
        local extra=(${VDX_REPORT_ARGS:-})
        local cmd=("$REPORT" "$@" --from "$FROM" --to "$LAST" --format json --resolv 0 "${extra[@]}")
        if [[ -x /usr/bin/time ]]; then cmd=(/usr/bin/time -f %M -o "$TMP/peak" "${cmd[@]}"); fi
        rm -f "$TMP/peak"
        local t0 t1
        t0=$(now)
        if "${cmd[@]}" >"$TMP/report.json" 2>"$TMP/report.err"; then
            t1=$(now)
            secs=$(elapsed "$t0" "$t1")
            records=$(grep -o '"records"[[:space:]]*:[[:space:]]*[0-9]*' "$TMP/report.json" | head -n 1 |
                sed 's/.*://; s/[[:space:]]//g' || true)
            [[ -f "$TMP/peak" ]] && peak=$(tail -n 1 "$TMP/peak")
            if [[ "$records" =~ ^[0-9]+$ ]]; then state="ok"; else state="no-records"; fi
        else
            state="failed"
            tail -n 5 "$TMP/report.err" | sed "s/^/  $name: /" >&2
        fi
    fi
    printf '%s %s %s %s %s\n' "$name" "$state" "${secs:--}" "${records:--}" "${peak:--}" >>"$TMP/report.rows"
}
: >"$TMP/report.rows"
run_report threads --path "$LOG_DIR" --mask "$MASK"
run_report one-thread --path "$LOG_DIR" --mask "$MASK" --threads 1
run_report one-file --file "$WHOLE"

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

awk -v bytes="$BYTES" -v lines="$LINES" -v ws="$WC_SECS" -v as="$AWK_SECS" -v arec="$AWK_RECORDS" \
    -v aname="$AWK_NAME" -v spread="$SPREAD" '
function rate(n, s) { return s > 0 ? sprintf("%12.0f", n / s) : sprintf("%12s", "-") }
function mbs(s) { return s > 0 ? sprintf("%9.1f", bytes / 1e6 / s) : sprintf("%9s", "-") }
function verdict(ok) { return ok ? "met" : "MISSED" }
{ name[NR] = $1; state[NR] = $2; secs[NR] = $3; recs[NR] = $4; kb[NR] = $5; n = NR }
END {
    printf "  %-24s %9s %12s %9s %12s %10s\n", "", "wall s", "lines/s", "MB/s", "peak RSS", "B/record"
    for (i = 1; i <= n; i++) {
        if (state[i] != "ok") { printf "  %-24s %s\n", "vdxreport " name[i], state[i]; continue }
        peak = kb[i] != "-" ? sprintf("%8.1f MiB", kb[i] / 1024) : sprintf("%12s", "n/a")
        per = (kb[i] != "-" && recs[i] > 0) ? sprintf("%10.1f", kb[i] * 1024 / recs[i]) : sprintf("%10s", "n/a")
        printf "  %-24s %9.3f %s %s %12s %s\n", "vdxreport " name[i], secs[i], rate(recs[i], secs[i]), mbs(secs[i]),
            peak, per
    }
    printf "  %-24s %9.3f %s %s\n", "cat | wc -l (all lines)", ws, rate(lines, ws), mbs(ws)
    printf "  %-24s %9.3f %s %s\n", aname " sums (records)", as, rate(arec, as), mbs(as)
    printf "\n"
    awkTarget = spread == "uniform" ? 4 : 5
    printf "  targets: >= 10000000 record lines/s with the reader threads (>= 7000000 with one), >= %dx awk,\n", awkTarget
    printf "           <= 40 bytes peak memory per stored record\n"
    for (i = 1; i <= n; i++) {
        if (state[i] != "ok") continue
        r = recs[i] / secs[i]
        want = name[i] == "one-thread" ? 7e6 : 1e7
        printf "  %-11s %.0f record lines/s [%s], %.2fx %s [%s]", name[i] ":", r, verdict(r >= want), as / secs[i], aname,
            verdict(as / secs[i] >= awkTarget)
        if (kb[i] != "-") printf ", %.1f B/record [%s]", kb[i] * 1024 / recs[i], verdict(kb[i] * 1024 / recs[i] <= 40)
        printf "\n"
        if (recs[i] != arec) printf "  note: vdxreport %s counted %d records, %s counted %d record lines\n", name[i], recs[i], aname, arec
    }
}' "$TMP/report.rows"
