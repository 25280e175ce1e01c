#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs them for the given number of seconds.
#   scripts/fuzz.sh <json_readers|zip|all> <seconds> [libFuzzer options...]
# "all" runs every target at once, each for the given time; 0 seconds only builds. Inputs that
# crash land in build-fuzz/crashes/<target>/; what each run learned stays in build-fuzz/corpus/.
# To go on past a known crash: -fork=1 -ignore_crashes=1.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
all_targets=(json_readers zip)

usage() {
  echo "usage: $0 <$(IFS='|'; echo "${all_targets[*]}")|all> <seconds> [libFuzzer options...]" >&2
  exit 2
}
[ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] || usage
if [ "$1" = all ]; then
  targets=("${all_targets[@]}")
elif [[ " ${all_targets[*]} " == *" $1 "* ]]; then
  targets=("$1")
else
  usage
fi
seconds=$2
extra=("${@:3}")

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DTACTIVA_FUZZ=ON -DTACTIVA_BUILD_TESTS=OFF -DTACTIVA_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" "${targets[@]/#/fuzz_}"
((seconds > 0)) || exit 0

# Small archives of every kind the reader must handle: deflated and stored files, folders, links,
# names to normalise, and zip64 records.
make_zip_seeds() {
  python3 - "$1" <<'PY'
import os, stat, sys, zipfile
out = sys.argv[1]
os.makedirs(out, exist_ok=True)

def member(z, name, data=b"", mode=0o644, kind=stat.S_IFREG, method=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name)
    info.create_system = 3
    info.external_attr = (kind | mode) << 16
    info.compress_type = method
    z.writestr(info, data)

with zipfile.ZipFile(os.path.join(out, "files.zip"), "w") as z:
    member(z, "dir/", kind=stat.S_IFDIR, mode=0o755)
    member(z, "dir/a.txt", b"alpha " * 40)
    member(z, "b.bin", bytes(range(64)), method=zipfile.ZIP_STORED)
    member(z, "run.sh", b"#!/bin/sh\n", mode=0o4777)
with zipfile.ZipFile(os.path.join(out, "links.zip"), "w") as z:
    member(z, "real/file.txt", b"content")
    member(z, "alias", b"real/file.txt", mode=0o777, kind=stat.S_IFLNK)
    member(z, "./real/../other.txt", b"x")
with zipfile.ZipFile(os.path.join(out, "zip64.zip"), "w") as z:
    with z.open("big.txt", "w", force_zip64=True) as f:
        f.write(b"zip64 " * 20)
with zipfile.ZipFile(os.path.join(out, "bundle.zip"), "w") as z:
    member(z, "package.json", b'{"FormatVersion":1,"AppVersion":"1.0"}')
    member(z, "Profiles/11111111-2222-3333-4444-555555555555.taProfile/manifest.json", b'{"Name":"P"}')
PY
}

mkdir -p "$build/seeds"
make_zip_seeds "$build/seeds/zip"

run() {
  local target=$1 seeds
  case $target in
    zip) seeds="$build/seeds/zip" ;;
    *) seeds="$root/fuzz/corpus/$target" ;;
  esac
  mkdir -p "$build/corpus/$target" "$build/crashes/$target"
  # A generous timeout: on a busy machine (memory short, swapping) a unit can stall for a minute
  # or more without looping; a real endless loop still trips it.
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=300 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$target/" "${extra[@]}" "$build/corpus/$target" "$seeds" \
    >"$build/$target.log" 2>&1
}

symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[ -z "$symbolizer" ] || export ASAN_SYMBOLIZER_PATH="$symbolizer" UBSAN_SYMBOLIZER_PATH="$symbolizer"

pids=()
for target in "${targets[@]}"; do
  run "$target" &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${targets[$i]}: no crash in ${seconds}s ($build/${targets[$i]}.log)"
  else
    echo "fuzz ${targets[$i]}: FAILED, see $build/${targets[$i]}.log and $build/crashes/${targets[$i]}/"
    status=1
  fi
done
exit $status
