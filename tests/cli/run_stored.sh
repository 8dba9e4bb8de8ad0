#!/usr/bin/env bash
# Stored filter sets through vdxreport: --add-filter and --import write the table file (with its
# backup) and the settings file, and a later run analyses the stored set by name, by ID or the
# first one by default, with the host names of the stored cache.
#
#   run_stored.sh PATH_TO_VDXREPORT
set -uo pipefail
export LC_ALL=C TZ=UTC

BIN=${1:?usage: run_stored.sh PATH_TO_VDXREPORT}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DATA=$HERE/data
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
STORE=(--data "$WORK/data" --ini "$WORK/vdxAnalyzer.ini")

source "$HERE/checks.sh"
json_value() { # json_value FILE KEY: the first "KEY": value of a JSON report, as written
    grep -m1 "\"$2\":" "$1" | sed -E 's/^[^:]*: //; s/,$//'
}

# No stored set yet: refused with a hint.
"$BIN" "${STORE[@]}" --from 2004-01-05 >"$WORK/out" 2>"$WORK/err"
check "a run without stored sets exits with 2" test $? -eq 2
check "the refusal names --add-filter" grep -q -- "--add-filter" "$WORK/err"

# Two sets by hand; IDs 1 and 2; the table file is Windows-1251 with CR LF.
check "first set added" "$BIN" "${STORE[@]}" --add-filter "Рабочий" --path "$DATA/hosts" --mask 'pack%Y%m%d.txt' \
    --host-path "$DATA/hosts" --host-mask 'http%Y%m%d.txt'
check "second set added" "$BIN" "${STORE[@]}" --add-filter daily --path "$DATA/daily" --mask 'pack%Y%m%d.txt' \
    --remote /logs
check "the table file holds the first name in Windows-1251" grep -q $'"\xd0\xe0\xe1\xee\xf7\xe8\xe9"' "$WORK/data/filters.cs"
check "lines end in CR LF" grep -q $',\r$' "$WORK/data/filters.cs"
check "the second save kept a backup" test -f "$WORK/data/filters.~cs"

# The first set by default, with its host logs: names learned from HTTP show in the report.
"$BIN" "${STORE[@]}" --from 2004-01-05 --format json >"$WORK/first.json"
check "the first set is analysed by default" test "$(json_value "$WORK/first.json" http_records)" != 0
check "a learned host name names a destination" grep -q '"name": "[a-z]' "$WORK/first.json"

# By ID and by name (letter case aside).
"$BIN" "${STORE[@]}" --filter 2 --from 2004-01-05 --to 2004-01-08 --format json >"$WORK/byid.json"
"$BIN" "${STORE[@]}" --filter DAILY --from 2004-01-05 --to 2004-01-08 --format json >"$WORK/byname.json"
check "the set chosen by ID and by name give the same report" cmp -s "$WORK/byid.json" "$WORK/byname.json"
check "the daily set reads its own logs" test "$(json_value "$WORK/byid.json" http_records)" = 0
"$BIN" "${STORE[@]}" --filter nosuch --from 2004-01-05 >/dev/null 2>&1
check "an unknown set is refused" test $? -eq 2

# The settings file decides the host names: with Resolv=0 addresses stay dotted.
printf '[Main]\r\nResolv=0\r\n' >"$WORK/vdxAnalyzer.ini"
"$BIN" "${STORE[@]}" --from 2004-01-05 --format json >"$WORK/noresolv.json"
check "Resolv=0 reads no host log" test "$(json_value "$WORK/noresolv.json" http_records)" = 0

# The import adds the enabled filter and the local range.
"$BIN" "${STORE[@]}" --import "$DATA/config/service.vdf" >"$WORK/import.out"
check "the import reports one set" grep -q "Добавлено наборов фильтров: 1" "$WORK/import.out"
check "the imported set got ID 3" grep -q '"3",,,$' <(tr -d '\r' <"$WORK/data/filters.cs")
check "the local range went to the settings" grep -q "LAT=192.168.0.\*" "$WORK/vdxAnalyzer.ini"
check "the earlier setting stayed" grep -q "Resolv=0" "$WORK/vdxAnalyzer.ini"
"$BIN" "${STORE[@]}" --import "$WORK/missing.vdf" >/dev/null 2>"$WORK/err"
check "a missing configuration fails with exit 1" test $? -eq 1

# Price periods of a stored set: times snap down to ten minutes, other sets' periods stay in the file.
check "a night period added" "$BIN" "${STORE[@]}" --add-price 00:00-08:05=0,50 --filter daily
check "a day period added" "$BIN" "${STORE[@]}" --add-price 08:00-00:00=1.5 --filter daily
check "a period of the first set added" "$BIN" "${STORE[@]}" --add-price 00:00-00:00=2
prices=$(tr -d '\r' <"$WORK/data/price.cs")
check "the night period ends at 08:00" grep -qx '"2","0:00:00","8:00:00","0.5",' <<<"$prices"
check "the day period is kept beside it" grep -qx '"2","8:00:00","0:00:00","1.5",' <<<"$prices"
check "the first set's period is in the same file" grep -qx '"1","0:00:00","0:00:00","2",' <<<"$prices"
"$BIN" "${STORE[@]}" --add-price 8-9=1 >/dev/null 2>&1
check "a period without times is refused" test $? -eq 2

# Rules go to the settings file as ticked sections; the same kind and value replaces the rule.
check "a rule added" "$BIN" "${STORE[@]}" --add-rule dst-port:443 --colour '$008000'
check "the rule replaced" "$BIN" "${STORE[@]}" --add-rule dst-port:443 --hide
ini=$(tr -d '\r' <"$WORK/vdxAnalyzer.ini")
check "the replaced rule is the hide rule" grep -qx '\[PortDst 443 hide\]' <<<"$ini"
check "the show rule is gone" test "$(grep -c 'PortDst 443 show' <<<"$ini")" = 0
check "the rule is ticked" grep -qx 'Checked=1' <<<"$ini"
check "the settings stayed" grep -qx 'Resolv=0' <<<"$ini"

# The scanner: a bad bound is refused before any lookup; only the loopback address is looked up.
"$BIN" "${STORE[@]}" --scan 10.x-5.0.1 >/dev/null 2>"$WORK/err"
check "a bad bound exits with 2" test $? -eq 2
check "the bad bound is named" grep -q "Неверный IP адрес 10.x-5.0.1" "$WORK/err"
"$BIN" "${STORE[@]}" --scan 127.0.0.9-1 >"$WORK/scan.out"
check "a reversed range looks up nothing" grep -qx "Добавлено имен хостов: 0" "$WORK/scan.out"
"$BIN" "${STORE[@]}" --scan 127.0.0.1 >"$WORK/scan.out"
check "the loopback address gets its name" grep -qP '^127\.0\.0\.1\t[^-].*\t\+$' "$WORK/scan.out"
check "the name is kept in the host-name table" grep -q '"2130706433",' "$WORK/data/resolv.cs"

checks_done stored-set
