#!/usr/bin/env bash
# Sets up the machine, builds the console program with its physical data, the
# example simulations and the graphical program, and runs one example end to end.
#
#   ./scripts/run-example.sh [SCRIPT]     (default: bulk_cu_20keV.txt)
#
# The examples live in build/examples; each script there loads an example
# simulation, runs it and saves the result file beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh

script=${1:-bulk_cu_20keV.txt}
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(console_quivex_script winquivex examples)
if grep -q '^QUIVEX_BUILD_DATA:BOOL=ON' build/CMakeCache.txt; then
  targets+=(mott_database elastic_database secondary_electron_tables)
fi
cmake --build build -j "$jobs" --target "${targets[@]}"

cd build/examples
../bin/console_quivex_script "$script"

result=$(sed -n 's/^SIM \(.*\);$/\1/p' "$script" | tail -n 1)
echo
echo "Results: build/examples/$result (the console's LOAD reads it back)"
echo "Log:     build/bin/console_quivex_script_debuglog.txt"
echo "GUI:     build/bin/winquivex (File > Open reads the results)"
