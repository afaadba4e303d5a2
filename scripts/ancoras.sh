#!/usr/bin/env bash
# The anchors of the option-math rows of the README's benchmark table: QuantLib and NumPy/SciPy
# doing the same work, run on one core in turns with qor-bench so their ratios come from one
# sitting. A one-off measurement: it needs Debian's libquantlib0-dev, python3-numpy and
# python3-scipy, which the project itself does not install (apt-get install them first).
# usage: bash scripts/ancoras.sh [core] [rounds]   (after bash scripts/bench.sh has built qor-bench)
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
nucleo="${1:-7}"
rodadas="${2:-3}"
qor="$raiz/build/bench/bench/qor-bench"
ql="$raiz/build/bench/ancora-quantlib"
g++ -std=c++17 -O2 -DNDEBUG "$raiz/scripts/ancoras/quantlib.cpp" -lQuantLib -lbenchmark -lbenchmark_main -lpthread -o "$ql"
for _ in $(seq "$rodadas"); do
  taskset -c "$nucleo" "$qor" --benchmark_filter='Volatilidade|Mapa300|BM_SessaoInteira' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep median
  taskset -c "$nucleo" "$ql" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null | grep median
  # OpenBLAS's settings of this workplace slow NumPy; none of these figures goes through BLAS.
  (unset OPENBLAS_CORETYPE OPENBLAS_L2_SIZE; taskset -c "$nucleo" /usr/bin/python3 "$raiz/scripts/ancoras/numpy_scipy.py")
done
