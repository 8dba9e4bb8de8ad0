#!/usr/bin/env bash
# Builds the libFuzzer targets of the file readers (packet logs, host logs, both on arbitrary line
# ends, table files, the settings file, the configuration import), of the scanner's range masks and
# of the FTP replies and listings with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/, then runs each one from its seed corpus.
#
#   tests/fuzz/run.sh [SECONDS] [traffic|host|lines|table|settings|import|rangemask|ftp|all]
#
# SECONDS per target defaults to 120 (FUZZ_SECONDS in the environment also sets it; bash keeps
# its own SECONDS clock, so that name is not read). Each target starts from corpus/<target>/ and
# uses <target>.dict for its tokens (the line-ends target reads the seeds and the tokens of both
# log targets). Inputs the fuzzer finds interesting go to
# build-fuzz/corpus/<target>/, crashes, leaks and hangs to build-fuzz/artifacts/. The script
# exits non-zero when a target stops on a finding.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
DURATION=${1:-${FUZZ_SECONDS:-120}}
WHICH=${2:-all}
BUILD="$ROOT/build-fuzz"
SEEDS="$ROOT/tests/fuzz/corpus"

if ! [[ $DURATION =~ ^[0-9]+$ ]]; then
    echo "usage: $0 [SECONDS] [traffic|host|lines|table|settings|import|rangemask|ftp|all]" >&2
    exit 2
fi
# target name : seed folder and dictionary name
declare -A TARGET=([traffic]=fuzz_traffic_log [host]=fuzz_host_log [lines]=fuzz_line_ends
    [table]=fuzz_table_file [settings]=fuzz_settings [import]=fuzz_import [rangemask]=fuzz_range_mask
    [ftp]=fuzz_ftp)
case $WHICH in
traffic | host | lines | table | settings | import | rangemask | ftp) targets=("$WHICH") ;;
all) targets=(traffic host lines table settings import rangemask ftp) ;;
*)
    echo "usage: $0 [SECONDS] [traffic|host|lines|table|settings|import|rangemask|ftp|all]" >&2
    exit 2
    ;;
esac

source "$ROOT/scripts/setup.sh"
vdx_need_packages "${VDX_BUILD_PACKAGES[@]}" "${VDX_SANITIZE_PACKAGES[@]}"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f $BUILD/CMakeCache.txt ]]; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" "${generator[@]}" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
        -DVDX_BUILD_FUZZ=ON -DVDX_BUILD_GUI=OFF -DVDX_BUILD_TESTS=OFF >/dev/null
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=("${TARGET[$t]}"); done
cmake --build "$BUILD" --target "${build_targets[@]}" -j"$(nproc)"

# The scratch files of the targets go to memory where there is a tmpfs: the table and settings
# writers flush every file to disk, which on a disk costs many times what the rest of an input does.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi

status=0
for t in "${targets[@]}"; do
    name=${TARGET[$t]}
    work="$BUILD/corpus/$t"
    mkdir -p "$work" "$BUILD/artifacts"
    seeds=()
    dict=()
    if [[ $t == lines ]]; then
        seeds=("$SEEDS/traffic" "$SEEDS/host")
        cat "$ROOT/tests/fuzz/traffic.dict" "$ROOT/tests/fuzz/host.dict" >"$BUILD/lines.dict"
        dict=(-dict="$BUILD/lines.dict")
    fi
    [[ -d $SEEDS/$t ]] && seeds=("$SEEDS/$t")
    [[ -f $ROOT/tests/fuzz/$t.dict ]] && dict=(-dict="$ROOT/tests/fuzz/$t.dict")
    echo "=== $name for ${DURATION}s"
    # The first directory receives new inputs; the seed directory in the tree is only read.
    if ! "$BUILD/bin/$name" "$work" "${seeds[@]}" \
        -max_total_time="$DURATION" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        "${dict[@]}" -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/${t}-"; then
        echo "$name stopped on a finding; see $BUILD/artifacts/" >&2
        status=1
    fi
done
exit $status
