#!/usr/bin/env bash
# Installs what is missing, builds the Release build and starts QOR.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/instalar-dependencias.sh"
build="$raiz/build/release"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_TESTES=OFF
cmake --build "$build" --target qor
exec "$build/qor-app/qor"
