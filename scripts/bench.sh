#!/usr/bin/env bash
# Builds the Release benchmarks and runs them (extra arguments go to Google Benchmark).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/instalar-dependencias.sh"
build="$raiz/build/bench"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_TESTES=OFF -DQOR_BENCH=ON
cmake --build "$build" --target qor-bench
exec "$build/bench/qor-bench" "$@"
