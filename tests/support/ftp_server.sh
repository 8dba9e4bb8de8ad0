# Shell side of the test FTP server (sourced by tests/cli/run_fetch.sh and bench/fetch.sh).
# Needs FTP_WORK, a scratch folder; servers started here are stopped by ftp_stop_servers.

FTP_SERVER_SCRIPT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/ftp_server.py
FTP_SERVER_PIDS=()

# ftp_start NAME ROOT SWITCHES...: serves ROOT to vdx/secret on 127.0.0.1; its port goes to FTP_PORT.
ftp_start() {
    local name=$1 root=$2
    shift 2
    /usr/bin/python3 "$FTP_SERVER_SCRIPT" --root "$root" --user vdx --password secret "$@" >"$FTP_WORK/$name.port" &
    FTP_SERVER_PIDS+=($!)
    for _ in $(seq 300); do
        grep -q '^PORT ' "$FTP_WORK/$name.port" 2>/dev/null && break
        sleep 0.1
    done
    if ! grep -q '^PORT ' "$FTP_WORK/$name.port"; then
        echo "the test FTP server did not start (is python3-pyftpdlib installed?)" >&2
        return 1
    fi
    FTP_PORT=$(awk '{print $2}' "$FTP_WORK/$name.port")
}

ftp_stop_servers() {
    local pid
    for pid in "${FTP_SERVER_PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    FTP_SERVER_PIDS=()
}

# ftp_write_ini FILE PORT PASSWORD [HOST]: the settings of a download, the password scrambled as
# the settings file keeps it.
ftp_write_ini() {
    local scrambled
    scrambled=$(/usr/bin/python3 -c 'import sys
key = "sg0#duai@feboysi.qbu"
print("".join("%02x" % (ord(c) ^ ord(key[i % 20])) for i, c in enumerate(sys.argv[1])))' "$3")
    printf '[Main]\r\nFTPHost=%s\r\nFTPPort=%s\r\nFTPUser=vdx\r\nFTPPass=%s\r\n' "${4-127.0.0.1}" "$2" "$scrambled" >"$1"
}
