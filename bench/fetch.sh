#!/usr/bin/env bash
# Times `vdxreport --fetch` on loopback: DAYS packet logs of SIZE bytes each (default 4 x 256M)
# served by the test FTP server (tests/support/ftp_server.py, python3-pyftpdlib) on 127.0.0.1,
# fetched into an empty folder; then the same files with Python's ftplib as a reference client.
# Prints wall time, MB/s and peak resident memory of each. PASSIVE=1 makes the server refuse
# "PORT", so that the download runs passive. VDX_BUILD_DIR=path uses another build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VDX_BUILD_DIR:-$ROOT/build}
SIZE=${SIZE:-256M}
DAYS=${DAYS:-4}
[[ -f $BUILD/build.ninja ]] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target vdxreport >/dev/null

WORK=$(mktemp -d)
FTP_WORK=$WORK
source "$ROOT/tests/support/ftp_server.sh"
trap 'ftp_stop_servers; rm -rf "$WORK"' EXIT

mkdir -p "$WORK/root/logs"
names=()
for ((d = 1; d <= DAYS; d++)); do
    name=$(printf 'pack200401%02d.txt' "$d")
    names+=("$name")
    # Bytes that are not all alike, written once and copied.
    if ((d == 1)); then
        head -c "$SIZE" /dev/urandom >"$WORK/root/logs/$name"
    else
        cp "$WORK/root/logs/${names[0]}" "$WORK/root/logs/$name"
    fi
done
bytes=$(($(stat -c %s "$WORK/root/logs/${names[0]}") * DAYS))
cat "$WORK"/root/logs/* >/dev/null # page cache

switches=()
[[ ${PASSIVE:-0} == 1 ]] && switches=(--refuse-port)
ftp_start bench "$WORK/root" "${switches[@]}"
port=$FTP_PORT
ftp_write_ini "$WORK/vdx.ini" "$port" secret
STORE=(--data "$WORK/data" --ini "$WORK/vdx.ini")
"$BUILD/bin/vdxreport" "${STORE[@]}" --add-filter bench --path "$WORK/local" --mask 'pack%Y%m%d.txt' \
    --remote /logs >/dev/null

row() { # row NAME SECONDS PEAK_KB
    awk -v n="$1" -v s="$2" -v k="$3" -v b="$bytes" \
        'BEGIN { printf "%-22s %8.2f s %9.1f MB/s %9d KB\n", n, s, b / 1048576 / s, k }'
}
timed() { # timed OUTFILE COMMAND...: wall seconds and peak KB into OUTFILE
    /usr/bin/time -f "%e %M" -o "$1" "${@:2}" >/dev/null
}

echo "$DAYS files of $SIZE on 127.0.0.1 ($([[ ${PASSIVE:-0} == 1 ]] && echo passive || echo active) mode)"
timed "$WORK/t1" "$BUILD/bin/vdxreport" "${STORE[@]}" --fetch --from 2004-01-01 --to "2004-01-$(printf %02d "$DAYS")"
for name in "${names[@]}"; do cmp -s "$WORK/root/logs/$name" "$WORK/local/$name" || echo "MISMATCH: $name"; done
read -r s k <"$WORK/t1"
row "vdxreport --fetch" "$s" "$k"

mkdir -p "$WORK/ftplib"
timed "$WORK/t2" /usr/bin/python3 -c '
import ftplib, sys
port, out, passive, names = int(sys.argv[1]), sys.argv[2], sys.argv[3] == "1", sys.argv[4:]
f = ftplib.FTP()
f.connect("127.0.0.1", port)
f.login("vdx", "secret")
f.set_pasv(passive)
for n in names:
    with open(out + "/" + n, "wb") as o:
        f.retrbinary("RETR /logs/" + n, o.write, 65536)
' "$port" "$WORK/ftplib" "${PASSIVE:-0}" "${names[@]}"
read -r s2 k2 <"$WORK/t2"
row "python3 ftplib" "$s2" "$k2"
awk -v a="$s" -v b="$s2" 'BEGIN { printf "vdxreport / ftplib wall time: %.2f\n", a / b }'
