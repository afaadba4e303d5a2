#!/usr/bin/env bash
# Installs what is missing, builds the Debug build with AddressSanitizer + UBSan and runs every test.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/instalar-dependencias.sh"

werror=OFF
if [ -n "${CI:-}" ]; then werror=ON; fi
build="$raiz/build/teste"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQOR_TESTES=ON -DQOR_SANITIZERS=ON -DQOR_WERROR="$werror" -DQOR_PCH=ON
cmake --build "$build"
cd "$build"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j "$(nproc)" "$@"
