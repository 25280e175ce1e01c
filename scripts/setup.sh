#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the application need.
# Idempotent: when everything is installed it only runs dpkg-query and exits.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config git python3 python3-cryptography xvfb xauth
  # sanitizer run-times for scripts/test.sh --sanitize (g++ brings them; named so they stay)
  libasan8 libubsan1 libtsan2
  # Qt 6
  qt6-base-dev qt6-websockets-dev qt6-webengine-dev qt6-webchannel-dev qt6-multimedia-dev
  qt6-svg-dev qt6-declarative-dev qt6-positioning-dev qt6-tools-dev libqt6opengl6-dev
  qt6-networkauth-dev qtkeychain-qt6-dev
  # libraries
  libssl-dev nlohmann-json3-dev libvalijson-dev libfmt-dev libspdlog-dev
  libprotobuf-dev protobuf-compiler libabsl-dev libcpp-httplib-dev libtoml11-dev
  libhidapi-dev libusb-1.0-0-dev libturbojpeg0-dev liblz4-dev liblzf-dev
  libwebp-dev libsodium-dev librust-blake3-dev b3sum libzip-dev zlib1g-dev
  libqrcodegencpp-dev libasio-dev libwebsocketpp-dev libobs-dev
  libavahi-compat-libdnssd-dev libx11-dev libxtst-dev libxkbcommon-dev libudev-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang-16 libclang-rt-16-dev
)

find_missing() {
  local installed
  installed=" $(dpkg-query -W -f='${db:Status-Abbrev}${Package} ' "${PACKAGES[@]}" 2>/dev/null || true) "
  missing=()
  for p in "${PACKAGES[@]}"; do
    [[ "$installed" == *" ii $p "* ]] || missing+=("$p")
  done
}

find_missing
((${#missing[@]})) || exit 0

# Two set-ups at once on one machine take turns; the later one then finds what the earlier
# one installed. /run/lock is writable by everyone, so this works with sudo too.
exec 9>>/run/lock/tactiva-setup.lock
flock -w 1800 9
find_missing
((${#missing[@]})) || exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another package manager may hold apt's locks: wait for it instead of failing. apt-get waits for
# the dpkg lock by itself with this option; for the package lists' lock `update` does not, so
# it is tried again while that lock is the only trouble.
lock_wait=(-o DPkg::Lock::Timeout=600)
deadline=$((SECONDS + 600))
until output="$($SUDO apt-get "${lock_wait[@]}" update -q 2>&1)"; do
  if ! grep -q "Could not get lock" <<<"$output" || ((SECONDS >= deadline)); then
    printf '%s\n' "$output" >&2
    exit 1
  fi
  echo "setup: waiting for another package manager to finish"
  sleep 5
done
$SUDO apt-get "${lock_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"
