#!/usr/bin/env bash
# Several vdxreport runs changing one data folder at once lose nothing: two loops of --add-filter,
# a loop of --import and one of --add-price run side by side while a reader watches that filters.cs
# is never absent; afterwards every set is there exactly once with an ID of its own, and every
# price period is there. A table file that was read in part is not saved over.
#
#   run_parallel.sh PATH_TO_VDXREPORT [RUNS_PER_LOOP]
set -uo pipefail
export LC_ALL=C TZ=UTC

BIN=${1:?usage: run_parallel.sh PATH_TO_VDXREPORT [RUNS_PER_LOOP]}
RUNS=${2:-100}
IMPORTS=$((RUNS / 4))
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
STORE=(--data "$WORK/data" --ini "$WORK/vdxAnalyzer.ini")
TABLE=$WORK/data/filters.cs

source "$HERE/checks.sh"

# The table file exists from here on; the watcher counts every look that misses it.
"$BIN" "${STORE[@]}" --add-filter first --path /logs --mask 'p%d' >/dev/null
touch "$WORK/watching"
(
    misses=0
    while [[ -f $WORK/watching ]]; do
        [[ -f $TABLE ]] || misses=$((misses + 1))
    done
    echo "$misses" >"$WORK/misses"
) &
watcher=$!

adder() { # adder PREFIX: RUNS sets named PREFIX1, PREFIX2, ...
    for ((i = 1; i <= RUNS; i++)); do
        "$BIN" "${STORE[@]}" --add-filter "$1$i" --path /logs --mask 'p%d' >/dev/null 2>>"$WORK/errors" ||
            echo "exit $? for $1$i" >>"$WORK/errors"
    done
}
pricer() { # one period a minute long per run, minute i after midnight, for the first set
    for ((i = 1; i <= IMPORTS; i++)); do
        "$BIN" "${STORE[@]}" --add-price "$(printf '00:%02d-00:%02d=1' $((i % 60)) $((i % 60)))" --filter first \
            >/dev/null 2>>"$WORK/errors" || echo "exit $? for price $i" >>"$WORK/errors"
    done
}
importer() {
    for ((i = 1; i <= IMPORTS; i++)); do
        "$BIN" "${STORE[@]}" --import "$HERE/data/config/service.vdf" >/dev/null 2>>"$WORK/errors" ||
            echo "exit $? for import $i" >>"$WORK/errors"
    done
}
adder a &
a=$!
adder b &
b=$!
importer &
c=$!
pricer &
d=$!
wait "$a" "$b" "$c" "$d"
rm -f "$WORK/watching"
wait "$watcher"

check "every run succeeded" test ! -s "$WORK/errors"
[[ -s $WORK/errors ]] && head -5 "$WORK/errors"
check "filters.cs was never absent" test "$(cat "$WORK/misses")" = 0
lines=$(($(wc -l <"$TABLE") - 1))
check "every set is stored: $lines of $((1 + 2 * RUNS + IMPORTS))" test "$lines" -eq $((1 + 2 * RUNS + IMPORTS))
for prefix in a b; do
    for ((i = 1; i <= RUNS; i++)); do
        [[ $(grep -c "^\"$prefix$i\"," "$TABLE") == 1 ]] || {
            echo "FAIL: set $prefix$i is stored $(grep -c "^\"$prefix$i\"," "$TABLE") times"
            failures=$((failures + 1))
            break
        }
    done
done
ids=$(tr -d '\r' <"$TABLE" | tail -n +2 | awk -F, '{print $9}')
check "the IDs are those of the sets, each once" test "$(sort -u <<<"$ids" | wc -l)" -eq "$lines"
check "every price period is stored" test $(($(wc -l <"$WORK/data/price.cs") - 1)) -eq "$IMPORTS"
check "no temporary file is left" test -z "$(find "$WORK/data" -name '*.$$$')"

# A table file read in part is not saved over: the run fails naming it.
printf '"ID","Mask",\r\n"1","a",\r\n"x","b",\r\n"3","c",\r\n' >"$TABLE"
cp "$TABLE" "$WORK/partial"
"$BIN" "${STORE[@]}" --add-filter more --path /logs --mask 'p%d' >/dev/null 2>"$WORK/err"
check "adding to a file read in part exits with 1" test $? -eq 1
check "the failure names the file" grep -q "filters.cs\" прочитан не полностью" "$WORK/err"
check "the file is as it was" cmp -s "$TABLE" "$WORK/partial"

checks_done parallel-run
