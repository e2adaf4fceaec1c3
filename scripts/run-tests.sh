#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite:
# the normal build, then the address+undefined and thread sanitizer builds
# over the test programs that touch threads and files.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh

jobs=$(nproc)

# Normal build: everything, data included, and every test.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
# The GUI's tests open real windows: the whole run gets its own X server. Without
# -noreset the server resets each time its last client leaves, and drops a test program
# that connects meanwhile: one starting as the only other one ends.
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$jobs")

# Sanitizer builds: only the listed test programs (tests/<Folder> -> test_<Folder>).
sanitized_suite() {  # build-dir, sanitizer, folders...
  local dir=$1 sanitizer=$2
  shift 2
  local targets=() labels=()
  for folder in "$@"; do
    compgen -G "tests/$folder/*_test.cpp" >/dev/null || continue
    targets+=("test_$folder")
    labels+=("$folder")
  done
  [ ${#targets[@]} -gt 0 ] || return 0
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DQUIVEX_SANITIZE="$sanitizer" -DQUIVEX_BUILD_DATA=OFF >/dev/null
  # One target at a time: make, given several at once, links the libraries they share
  # in two processes at once, which race on the same archive.
  local target
  for target in "${targets[@]}"; do
    cmake --build "$dir" -j "$jobs" --target "$target"
  done
  local regex
  regex="^($(IFS='|'; echo "${labels[*]}"))\$"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" -L "$regex")
}

# shellcheck disable=SC2086
sanitized_suite build-asan address ${QUIVEX_ASAN_FOLDERS:-Base Platform Options Geometry Sample SampleObjects Models Threads Results Simulation Script Program Application Dialogs Displays DisplaysGL}
# shellcheck disable=SC2086
sanitized_suite build-tsan thread ${QUIVEX_TSAN_FOLDERS:-Platform Models Sample Threads Simulation Application Displays}
