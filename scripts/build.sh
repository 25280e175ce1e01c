#!/usr/bin/env bash
# Configures and builds Tactiva with Ninja and ccache into ./build (or $TACTIVA_BUILD_DIR).
# With TACTIVA_SANITIZE=address|thread it makes that sanitizer build instead, by default into
# ./build-asan or ./build-tsan and without the benchmarks.
# Arguments name targets to build (default: everything).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitize="${TACTIVA_SANITIZE:-}"
options=()
case "$sanitize" in
  "") default_build="$root/build" ;;
  address) default_build="$root/build-asan" ;;
  thread) default_build="$root/build-tsan" ;;
  *) echo "build: TACTIVA_SANITIZE must be address or thread, not '$sanitize'" >&2; exit 2 ;;
esac
[ -z "$sanitize" ] || options+=(-DTACTIVA_SANITIZE="$sanitize" -DTACTIVA_BUILD_BENCH=OFF)
build="${TACTIVA_BUILD_DIR:-$default_build}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
