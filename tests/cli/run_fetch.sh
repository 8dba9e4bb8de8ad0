#!/usr/bin/env bash
# vdxreport --fetch against a real FTP server on 127.0.0.1 (tests/support/ftp_server.py on
# python3-pyftpdlib): the stored sets' logs of a period arrive byte for byte and analyse as the
# originals do; failures end with exit status 1 and their text; Ctrl+C ends a wait at once.
#
#   run_fetch.sh PATH_TO_VDXREPORT
set -uo pipefail
export LC_ALL=C TZ=UTC

BIN=${1:?usage: run_fetch.sh PATH_TO_VDXREPORT}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=$(mktemp -d)
FTP_WORK=$WORK
source "$HERE/checks.sh"
source "$HERE/../support/ftp_server.sh"
trap 'ftp_stop_servers; rm -rf "$WORK"' EXIT

write_ini() { ftp_write_ini "$WORK/vdxAnalyzer.ini" "$@"; }

mkdir -p "$WORK/root/logs"
cp "$HERE"/data/daily/pack*.txt "$WORK/root/logs/"
STORE=(--data "$WORK/data" --ini "$WORK/vdxAnalyzer.ini")
PERIOD=(--from 2004-01-04 --to 2004-01-09)

ftp_start plain "$WORK/root" --empty-missing || exit 1
PLAIN=$FTP_PORT
write_ini "$PLAIN" secret
"$BIN" "${STORE[@]}" --add-filter daily --path "$WORK/local" --mask 'pack%Y%m%d.txt' --remote /logs >/dev/null
"$BIN" "${STORE[@]}" --add-filter "no remote" --path "$WORK/other" --mask 'p%d.txt' >/dev/null

# A fresh download: every file of the period that the server has, byte for byte.
"$BIN" "${STORE[@]}" --fetch "${PERIOD[@]}" >"$WORK/out" 2>"$WORK/err"
check "a download exits with 0" test $? -eq 0
check "it starts by connecting" test "$(head -n 2 "$WORK/out")" = $'Соединение...\nСоединение выполнено успешно!'
check "it names each file it looks for" grep -qx 'Поиск файла /logs/pack20040107.txt' "$WORK/out"
check "it names each file it fetches" grep -qx 'Загрузка файла /logs/pack20040105.txt' "$WORK/out"
check "it ends with the count" test "$(tail -n 1 "$WORK/out")" = 'Загрузка завершена. Принято файлов: 5'
for f in "$WORK"/root/logs/pack*.txt; do
    check "$(basename "$f") arrived whole" cmp -s "$f" "$WORK/local/$(basename "$f")"
done
check "a set without a remote folder is left alone" test ! -e "$WORK/other"

# The fetched logs analyse as the originals.
"$BIN" "${STORE[@]}" --filter daily "${PERIOD[@]}" --format json >"$WORK/fetched.json"
"$BIN" --path "$HERE/data/daily" --mask 'pack%Y%m%d.txt' "${PERIOD[@]}" --format json >"$WORK/original.json"
check "the fetched logs give the report of the originals" cmp -s "$WORK/fetched.json" "$WORK/original.json"

# Again: nothing changed, nothing fetched.
"$BIN" "${STORE[@]}" --fetch --filter daily "${PERIOD[@]}" >"$WORK/out" 2>"$WORK/err"
check "a second download fetches nothing" test "$(tail -n 1 "$WORK/out")" = 'Загрузка завершена. Принято файлов: 0'

# Refusals and failures.
"$BIN" "${STORE[@]}" --fetch --filter nosuch "${PERIOD[@]}" >/dev/null 2>"$WORK/err"
check "an unknown set is refused with 2" test $? -eq 2
"$BIN" "${STORE[@]}" --fetch --filter "no remote" "${PERIOD[@]}" >/dev/null 2>"$WORK/err"
check "a set without a remote folder is refused with 2" test $? -eq 2
"$BIN" "${STORE[@]}" --fetch --import x.vdf >/dev/null 2>&1
check "--fetch with --import is a usage error" test $? -eq 2

write_ini "$PLAIN" wrong
"$BIN" "${STORE[@]}" --fetch "${PERIOD[@]}" >"$WORK/out" 2>"$WORK/err"
check "a wrong password exits with 1" test $? -eq 1
check "with the server's text" grep -q 'Authentication failed.' "$WORK/err"
check "and the count at the end" test "$(tail -n 1 "$WORK/out")" = 'Загрузка завершена. Принято файлов: 0'

write_ini "$PLAIN" secret ""
"$BIN" "${STORE[@]}" --fetch "${PERIOD[@]}" >"$WORK/out" 2>"$WORK/err"
check "a missing host exits with 1" test $? -eq 1
check "with its message" grep -q 'Не задан параметр "Имя хоста", "Порт" или "Имя пользователя"' "$WORK/err"

# Ctrl+C while the server says nothing ends the wait at once, not after the time limit.
ftp_start silent "$WORK/root" --silent-from SIZE || exit 1
write_ini "$FTP_PORT" secret
rm -rf "$WORK/local"
"$BIN" "${STORE[@]}" --fetch "${PERIOD[@]}" >"$WORK/out" 2>"$WORK/err" &
client=$!
for _ in $(seq 300); do
    grep -q '^Поиск файла' "$WORK/out" 2>/dev/null && break
    sleep 0.1
done
kill -INT "$client"
wait "$client"
check "an interrupted download exits with 1" test $? -eq 1
check "it says it was stopped" grep -q 'Загрузка файлов прервана' "$WORK/err"
check "not that the server was silent too long" bash -c "! grep -q 'не отвечает' '$WORK/err'"

checks_done fetch
