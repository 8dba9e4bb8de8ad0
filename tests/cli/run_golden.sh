#!/usr/bin/env bash
# Golden tests of vdxreport: runs each case on the logs under data/, checks the exit status and
# compares the JSON report with expected/<case>.json and standard error with expected/<case>.stderr
# (empty when that file does not exist).
#
#   run_golden.sh PATH_TO_VDXREPORT
#
# With VDX_GOLDEN_UPDATE=1 the expected files are written from the current output instead; read
# every rewritten file and check its numbers against the logs before committing it.
set -uo pipefail
export LC_ALL=C TZ=UTC

BIN=${1:?usage: run_golden.sh PATH_TO_VDXREPORT}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DATA=$HERE/data
EXPECTED=$HERE/expected
UPDATE=${VDX_GOLDEN_UPDATE:-0}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

failures=0
fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}

# trim_points FILE: leaves out the chart points that hold nothing (no bytes either way, no cost),
# so that a golden file shows what a reviewer can check; "divisions" still tells how many there
# were. Works on the text as written, so the report's own spelling of every value is compared.
trim_points() {
    python3 - "$1" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
m = re.search(r'("points": \[\n)(.*?)(\n *\])', text, re.S)
if m:
    points = re.findall(r' *\{\n.*?\n *\}', m.group(2), re.S)
    empty = re.compile(r'"recv": 0,\n *"sent": 0,\n *"cost": (0|null)\n')
    kept = [p for p in points if not empty.search(p)]
    if kept:
        text = text[:m.start(2)] + ",\n".join(kept) + text[m.end(2):]
    else:
        text = text[:m.start()] + '"points": []' + text[m.end():]
open(path, "w", encoding="utf-8").write(text)
PY
}

# compare CASE SUFFIX ACTUAL: diffs one output with its expected file (stderr: empty if absent).
compare() {
    local name=$1 suffix=$2 actual=$3
    local expected=$EXPECTED/$name.$suffix
    if [[ $UPDATE == 1 ]]; then
        if [[ $suffix == json || -s $actual ]]; then cp "$actual" "$expected"; else rm -f "$expected"; fi
        return
    fi
    if [[ -f $expected ]]; then
        diff -u "$expected" "$actual" >"$WORK/diff" || {
            fail "$name" "$suffix differs from expected/$name.$suffix"
            cat "$WORK/diff"
        }
    elif [[ -s $actual ]]; then
        fail "$name" "unexpected $suffix output:"
        cat "$actual"
    fi
}

# golden CASE STATUS ARGS...: vdxreport ARGS --format json must exit with STATUS and print the
# expected report.
golden() {
    local name=$1 want=$2
    shift 2
    local status=0
    "$BIN" "$@" --format json >"$WORK/$name.json" 2>"$WORK/$name.stderr" || status=$?
    [[ $status == "$want" ]] || fail "$name" "exit status $status, expected $want"
    trim_points "$WORK/$name.json"
    compare "$name" json "$WORK/$name.json"
    compare "$name" stderr "$WORK/$name.stderr"
}

# refused CASE ARGS...: vdxreport ARGS must exit with 2, print nothing on standard output and the
# expected complaint with the usage text on standard error.
# report CASE SUFFIX ARGS...: vdxreport ARGS (with its own --format) must exit 0 and print
# expected/<case>.<suffix>; for the clipboard text and the CSV summaries.
report() {
    local name=$1 suffix=$2
    shift 2
    local status=0
    "$BIN" "$@" >"$WORK/$name.$suffix" 2>"$WORK/$name.stderr" || status=$?
    [[ $status == 0 ]] || fail "$name" "exit status $status, expected 0"
    if [[ $UPDATE == 1 ]]; then cp "$WORK/$name.$suffix" "$EXPECTED/$name.$suffix"; fi
    compare "$name" "$suffix" "$WORK/$name.$suffix"
    compare "$name" stderr "$WORK/$name.stderr"
}

refused() {
    local name=$1
    shift
    local status=0
    "$BIN" "$@" >"$WORK/$name.out" 2>"$WORK/$name.stderr" || status=$?
    [[ $status == 2 ]] || fail "$name" "exit status $status, expected 2"
    [[ -s $WORK/$name.out ]] && fail "$name" "standard output is not empty"
    compare "$name" stderr "$WORK/$name.stderr"
}

golden worked_example 0 --path "$DATA/worked" --mask 'pack%Y%m%d.txt' --from 2004-01-05 --to 2004-01-05
golden daily_one_missing 0 --path "$DATA/daily" --mask 'pack%Y%m%d.txt' --from 2004-01-05 --to 2004-01-08
golden hosts_resolv_1 0 --path "$DATA/hosts" --mask 'pack%Y%m%d.txt' --host-path "$DATA/hosts" \
    --host-mask 'http%Y%m%d.txt' --from 2004-01-05 --to 2004-01-06 --resolv 1
golden hosts_resolv_0 0 --path "$DATA/hosts" --mask 'pack%Y%m%d.txt' --host-path "$DATA/hosts" \
    --host-mask 'http%Y%m%d.txt' --from 2004-01-05 --to 2004-01-06 --resolv 0
golden bad_lines 0 --path "$DATA/badlines" --mask 'pack%Y%m%d.txt' --from 2004-01-05 --to 2004-01-05
golden failure_range 1 --path "$DATA/failure" --mask 'pack%Y%m%d.txt' --from 2004-01-05 --to 2004-01-06
golden failure_host_port 1 --path "$DATA/hostfail" --mask 'pack%Y%m%d.txt' --host-path "$DATA/hostfail" \
    --host-mask 'http%Y%m%d.txt' --from 2004-01-05 --to 2004-01-05
golden single_file_whole 0 --file "$DATA/single/traffic.log" --from 2004-01-05
# The same file through a folder and a template is read for the period only.
golden fixed_name_period 0 --path "$DATA/single" --mask traffic.log --from 2004-01-05 --to 2004-01-05

# A stored filter set with a price list: a megabyte received costs 1 before 08:00 and 2 after, in
# dollars. Megabytes of traffic make the day chart's kilobyte points show.
PRICED=(--data "$WORK/priced" --ini "$WORK/priced.ini")
"$BIN" "${PRICED[@]}" --add-filter priced --path "$DATA/priced" --mask 'pack%Y%m%d.txt' >/dev/null
sed -i 's/"1",,,\r$/"1","0","$",\r/' "$WORK/priced/filters.cs"
printf '"IDFilter","С","До","Стоимость 1 Мб",\r\n"1","0:00:00","8:00:00","1",\r\n"1","8:00:00","0:00:00","2",\r\n' |
    iconv -f UTF-8 -t CP1251 >"$WORK/priced/price.cs"
golden priced_days 0 "${PRICED[@]}" --filter priced --from 2004-01-05 --to 2004-01-06
golden priced_one_day 0 "${PRICED[@]}" --filter priced --from 2004-01-05 --to 2004-01-05

refused args_unknown --path "$DATA/worked" --mask 'pack%Y%m%d.txt' --bogus
refused args_no_mask --path "$DATA/worked"
refused args_bad_date --path "$DATA/worked" --mask 'pack%Y%m%d.txt' --from 2004-02-30
refused args_period_too_long --path "$DATA/worked" --mask 'pack%Y%m%d.txt' --from 2003-06-01 --to 2004-06-01

# View options: the records are narrowed after loading and summed again.
golden view_destination 0 --path "$DATA/daily" --mask 'pack%Y%m%d.txt' --from 2004-01-05 --to 2004-01-08 \
    --address dst:10.0.0.5
golden view_window_outside 0 --path "$DATA/daily" --mask 'pack%Y%m%d.txt' --from 2004-01-05 --to 2004-01-08 \
    --window 08:00-18:00 --outside
# A ticked hide rule from the settings file (with "all rules" off, since a record can never match
# every rule and escape a hide rule): without the mirror only the destination side is tested.
golden view_rules_no_mirror 0 --path "$DATA/daily" --mask 'pack%Y%m%d.txt' --from 2004-01-05 --to 2004-01-08 \
    --ini "$DATA/rules.ini" --data "$WORK/no-data" --rules --no-mirror --any-rule
golden view_rules_mirror 0 --path "$DATA/daily" --mask 'pack%Y%m%d.txt' --from 2004-01-05 --to 2004-01-08 \
    --ini "$DATA/rules.ini" --data "$WORK/no-data" --rules --any-rule
golden view_day 0 --path "$DATA/daily" --mask 'pack%Y%m%d.txt' --from 2004-01-05 --to 2004-01-08 --day 2004-01-06
# The clipboard report and the CSV summaries.
report text_plain txt --path "$DATA/hosts" --mask 'pack%Y%m%d.txt' --host-path "$DATA/hosts" \
    --host-mask 'http%Y%m%d.txt' --from 2004-01-05 --format text
report text_kilobytes_destinations txt --path "$DATA/daily" --mask 'pack%Y%m%d.txt' --from 2004-01-05 \
    --to 2004-01-08 --format text --unit kb --no-src --window 08:00-18:00
report csv_summaries csv --path "$DATA/hosts" --mask 'pack%Y%m%d.txt' --host-path "$DATA/hosts" \
    --host-mask 'http%Y%m%d.txt' --from 2004-01-05 --format csv

if [[ $UPDATE != 1 ]]; then
    status=0
    "$BIN" --help >"$WORK/help.out" 2>&1 || status=$?
    [[ $status == 0 ]] || fail help "exit status $status, expected 0"
    grep -q '^usage: vdxreport ' "$WORK/help.out" || fail help "no usage text"
fi

if ((failures > 0)); then
    echo "$failures golden check(s) failed"
    exit 1
fi
echo "all golden checks passed"
