#!/usr/bin/env bash
# Installs every Debian package QOR needs to build, test and run.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACOTES=(
  # build
  build-essential cmake ninja-build pkg-config git
  # libraries
  libfmt-dev libcurl4-openssl-dev libssl-dev libzip-dev libtomlplusplus-dev
  libhowardhinnant-date-dev libboost-dev libsecret-1-dev
  # GUI
  libimgui-dev libstb-dev libglfw3-dev libgl-dev libgl1-mesa-dri
  fonts-dejavu-core fonts-symbola
  # the file dialogs of Export and Import, and the error box
  zenity
  # recorder
  ffmpeg
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev nlohmann-json3-dev
  xvfb xauth
)
# clang and libFuzzer, to fuzz with the targets of fuzz/ (the test run replays them without):
# QOR_FUZZ=1 bash scripts/instalar-dependencias.sh
if [ -n "${QOR_FUZZ:-}" ]; then
  PACOTES+=(clang-16 libclang-rt-16-dev)
fi

faltando=()
for p in "${PACOTES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltando+=("$p")
  fi
done

if [ ${#faltando[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${faltando[@]}"
