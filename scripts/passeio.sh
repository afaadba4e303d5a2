#!/usr/bin/env bash
# The randomized exchange walks with new seeds and more steps than the test run gives them:
# the structure runs and the real tips instance against the loopback exchange, invariants
# checked after every step. A failing walk prints its seed and the steps that led to it.
#   bash scripts/passeio.sh [seeds] [steps]     (defaults: 10 new seeds, 1500 steps each, which fit
#                                                in a few minutes under the sanitizers)
#   bash scripts/passeio.sh 1234,98765 20000    (those seeds again; "1234," for one)
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/instalar-dependencias.sh"
build="$raiz/build/teste"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQOR_TESTES=ON -DQOR_SANITIZERS=ON -DQOR_PCH=ON
cmake --build "$build" --target qor-app-testes
export QOR_PASSEIO_SEMENTES="${1:-10}"
export QOR_PASSEIO_PASSOS="${2:-1500}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/qor-app/tests/qor-app-testes" --gtest_filter='Passeio*'
