#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite:
# the normal build, then the address+undefined and thread sanitizer builds
# over the test programs that touch threads and files. Each phase says how long it
# took, in wall time and in processor time.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh

jobs=$(nproc)
# Many tests wait more than they compute (programs started, X servers, runs polled):
# two more at once than there are processors keep the processors busy.
test_jobs=$((jobs + 2))

phase() {  # name, command...
  local name=$1
  shift
  local TIMEFORMAT="phase $name: %R s wall, %U s user, %S s sys"
  time "$@"
}

# A new build folder is made for Ninja, which builds several targets in one graph; one
# made before keeps its generator.
configure() {  # build-dir, cmake arguments...
  local dir=$1
  shift
  local generator=()
  [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
}

# Normal build: everything, data included, and every test.
phase configure configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
phase build cmake --build build -j "$jobs"
# The GUI's tests open real windows: the whole run gets its own X server. Without
# -noreset the server resets each time its last client leaves, and drops a test program
# that connects meanwhile: one starting as the only other one ends.
(cd build && phase tests xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$test_jobs")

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
  # Line tables are all a sanitizer's report needs: less debug information compiles and
  # links faster.
  phase "$dir configure" configure "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DQUIVEX_SANITIZE="$sanitizer" -DQUIVEX_BUILD_DATA=OFF
  if grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    phase "$dir build" cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  else
    # One target at a time: make, given several at once, links the libraries they share
    # in two processes at once, which race on the same archive.
    local target
    for target in "${targets[@]}"; do
      phase "$dir build $target" cmake --build "$dir" -j "$jobs" --target "$target"
    done
  fi
  local regex
  regex="^($(IFS='|'; echo "${labels[*]}"))\$"
  (cd "$dir" && phase "$dir tests" ctest --output-on-failure -j "$test_jobs" -L "$regex")
}

# shellcheck disable=SC2086
sanitized_suite build-asan address ${QUIVEX_ASAN_FOLDERS:-Base Platform Options Geometry Sample SampleObjects Models Threads Results Simulation Script Program Application Dialogs Displays DisplaysGL}
# shellcheck disable=SC2086
sanitized_suite build-tsan thread ${QUIVEX_TSAN_FOLDERS:-Platform Models Sample Threads Simulation Application Displays}
