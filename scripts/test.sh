#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
#
#   scripts/test.sh [--sanitize[=address|thread]] [ctest options...]
#
# --sanitize (or --sanitize=address) builds into build-asan/ with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test there; --sanitize=thread builds into build-tsan/
# with ThreadSanitizer and builds and runs only the tests named in cmake/sanitizers/tsan-tests.txt.
# A sanitizer finding fails its test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitize=""
case "${1:-}" in
  --sanitize | --sanitize=address) sanitize=address; shift ;;
  --sanitize=thread) sanitize=thread; shift ;;
  --sanitize=*) echo "test: unknown sanitizer '${1#--sanitize=}' (address or thread)" >&2; exit 2 ;;
esac
export TACTIVA_SANITIZE="$sanitize"
programs=()
selection=()
if [ "$sanitize" = thread ]; then
  # Lines of "program regex"; blank lines and # comments are skipped.
  regexes=()
  while read -r program regex; do
    programs+=("$program")
    regexes+=("$regex")
  done < <(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$root/cmake/sanitizers/tsan-tests.txt")
  selection=(--tests-regex "$(IFS='|'; echo "${regexes[*]}")")
fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "${programs[@]}"
case "$sanitize" in
  "") build="${TACTIVA_BUILD_DIR:-$root/build}" ;;
  address) build="${TACTIVA_BUILD_DIR:-$root/build-asan}" ;;
  thread) build="${TACTIVA_BUILD_DIR:-$root/build-tsan}" ;;
esac
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "${selection[@]}" "$@"
