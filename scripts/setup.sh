#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the application need.
# Idempotent: when everything is installed it only runs dpkg-query and exits.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config git python3 python3-cryptography xvfb xauth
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
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
