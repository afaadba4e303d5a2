#!/usr/bin/env bash
# The randomized exchange walks with new seeds and more steps than the test run gives them:
# the structure runs and the real tips instance against the loopback exchange, invariants
# checked after every step. A failing walk prints its seed and the steps that led to it.
#   bash scripts/passeio.sh [seeds] [steps]     (defaults: 10 new seeds, 1500 steps each)
#   bash scripts/passeio.sh 1234,98765 20000    (those seeds again; "1234," for one)
# The seeds are printed before they run, and spread over the machine's processors: each
# process walks its share one after another, and the output of a process that failed is shown.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/instalar-dependencias.sh"
build="$raiz/build/teste"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQOR_TESTES=ON -DQOR_SANITIZERS=ON -DQOR_PCH=ON
cmake --build "$build" --target qor-app-testes
pedido="${1:-10}"
export QOR_PASSEIO_PASSOS="${2:-1500}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

sementes=()
if [[ "$pedido" == *,* ]]; then
  IFS=, read -ra lidas <<< "$pedido"
  for s in "${lidas[@]}"; do [[ -n "$s" ]] && sementes+=("$s"); done
else
  for ((i = 0; i < pedido; i++)); do sementes+=("$(od -An -N8 -tu8 /dev/urandom | tr -d ' ')"); done
fi
echo "passeio: ${#sementes[@]} sementes de $QOR_PASSEIO_PASSOS passos: ${sementes[*]}"

processos=$(nproc)
(( processos > ${#sementes[@]} )) && processos=${#sementes[@]}
saidas="$(mktemp -d)"
trap 'rm -rf "$saidas"' EXIT
pids=()
for ((p = 0; p < processos; p++)); do
  lista=""
  for ((i = p; i < ${#sementes[@]}; i += processos)); do lista+="${sementes[i]},"; done
  QOR_PASSEIO_SEMENTES="$lista" "$build/qor-app/tests/qor-app-testes" --gtest_filter='Passeio*' \
    > "$saidas/$p.txt" 2>&1 &
  pids+=("$!")
done
falhas=0
for ((p = 0; p < processos; p++)); do
  if wait "${pids[p]}"; then
    grep -h '^passeio' "$saidas/$p.txt" || true
  else
    falhas=$((falhas + 1))
    cat "$saidas/$p.txt"
  fi
done
if (( falhas > 0 )); then
  echo "passeio: $falhas de $processos processos falharam (a saída de cada um está acima)"
  exit 1
fi
echo "passeio: todas as ${#sementes[@]} sementes passaram"
