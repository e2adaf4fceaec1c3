#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite:
# the normal build, then the address+undefined and thread sanitizer builds
# over the tests that touch threads and files.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh

jobs=$(nproc)
run_suite() {  # build-dir, extra cmake args, ctest label regex (empty: all)
  local dir=$1 args=$2 labels=$3
  cmake -S . -B "$dir" $args >/dev/null
  cmake --build "$dir" -j "$jobs"
  if [ -n "$labels" ]; then
    (cd "$dir" && ctest --output-on-failure -j "$jobs" -L "$labels")
  else
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
  fi
}

run_suite build "-DCMAKE_BUILD_TYPE=RelWithDebInfo" ""
# Sanitizer builds skip the data generators: they only rebuild what the normal build made.
run_suite build-asan "-DCMAKE_BUILD_TYPE=Debug -DQUIVEX_SANITIZE=address -DQUIVEX_BUILD_DATA=OFF" "${QUIVEX_ASAN_LABELS:-^(base|Platform|Options)$}"
run_suite build-tsan "-DCMAKE_BUILD_TYPE=Debug -DQUIVEX_SANITIZE=thread -DQUIVEX_BUILD_DATA=OFF" "${QUIVEX_TSAN_LABELS:-^(Platform)$}"
