#!/usr/bin/env bash
# Sets up the machine, builds Tactiva and starts it; without a display it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Tactiva
build="${TACTIVA_BUILD_DIR:-$root/build}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$build/app/Tactiva" "$@"
fi
exec "$build/app/Tactiva" "$@"
