#!/usr/bin/env bash
# Builds QOR and the sample-session maker, makes a data folder holding a sample B3 session for the day QOR
# asks for first, and starts QOR on it with every outside service pointed at a refusing local address.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/instalar-dependencias.sh"
build="$raiz/build/amostra"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_TESTES=ON
cmake --build "$build" --target qor qor-amostra-b3
pasta="${1:-${TMPDIR:-/tmp}/qor-amostra}"
"$build/tests/suporte/qor-amostra-b3" "$pasta"
APPDATA="$pasta" QOR_SERVICOS="http://127.0.0.1:9" exec "$build/qor-app/qor"
