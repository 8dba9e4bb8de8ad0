# Shared by bench/ingest.sh and bench/window.sh (sourced, not run): the parameters of the sample
# packet logs, timing helpers, and the logs themselves, made once and reused while the
# parameters and the generator stay the same.

SIZE="${SIZE:-1G}"
DAYS="${DAYS:-30}"
HOSTS="${HOSTS:-3000}"
SEED="${SEED:-1}"
FROM="${FROM:-2024-01-01}"
# zipf: a few addresses carry most records (as real logs); uniform: every address alike, so that
# consecutive records rarely share one.
SPREAD="${SPREAD:-zipf}"
MASK='pack%Y%m%d.txt'

log() { printf '%s\n' "$*" >&2; }
die() { log "$(basename "$0"): $*"; exit 1; }
now() {
    if [[ -n "${EPOCHREALTIME:-}" ]]; then printf '%s\n' "${EPOCHREALTIME/,/.}"; else date +%s.%N; fi
}
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# bench_logs: makes or reuses the logs in LOG_DIR with the generator GEN; sets FILES (the log
# files), BYTES (their total size) and GEN_STATE ("generated" or "reused").
bench_logs() {
    local stamp="$LOG_DIR/.bench-params" summary
    local params="size=$SIZE days=$DAYS hosts=$HOSTS seed=$SEED from=$FROM generator=$(cksum <"$GEN" | cut -d' ' -f1)"
    local spread=()
    case "$SPREAD" in
    zipf) ;;
    uniform) params="$params spread=uniform" spread=(--uniform) ;;
    *) die "SPREAD must be zipf or uniform" ;;
    esac
    mkdir -p "$LOG_DIR"
    shopt -s nullglob
    FILES=("$LOG_DIR"/pack*.txt)
    if [[ -f "$stamp" && "$(head -n 1 "$stamp")" == "$params" && ${#FILES[@]} -eq $DAYS ]]; then
        GEN_STATE="reused"
    else
        log "generating $SIZE of packet logs in $LOG_DIR"
        rm -f "$stamp" "${FILES[@]}"
        summary="$("$GEN" --out "$LOG_DIR" --from "$FROM" --days "$DAYS" --hosts "$HOSTS" --size "$SIZE" \
            --seed "$SEED" --mask "$MASK" "${spread[@]}")"
        printf '%s\n%s\n' "$params" "$summary" >"$stamp"
        FILES=("$LOG_DIR"/pack*.txt)
        GEN_STATE="generated"
    fi
    shopt -u nullglob
    ((${#FILES[@]} > 0)) || die "no packet logs in $LOG_DIR"
    BYTES=$(stat -c %s "${FILES[@]}" | awk '{ s += $1 } END { printf "%.0f", s }')
}
