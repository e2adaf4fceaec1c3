#!/usr/bin/env bash
# Builds the simulation-file fuzz target with clang (libFuzzer, address and undefined
# sanitizers) in build-fuzz and runs it for a bounded time over ".qvx" and ".sim"
# inputs. Crashes land in build-fuzz/fuzz/crashes; keep each one, once fixed, in
# tests/fuzz/regressions so that test_fuzz replays it.
#   scripts/fuzz.sh [seconds per run, default 300] [jobs, default 2]
set -euo pipefail
seconds=${1:-300}
jobs=${2:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends clang
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIVEX_BUILD_DATA=OFF -DQUIVEX_SANITIZE=address -DQUIVEX_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link"
cmake --build "$build" -j"$jobs" --target fuzz_open test_fuzz

corpus="$build/fuzz/corpus"
crashes="$build/fuzz/crashes"
mkdir -p "$corpus" "$crashes"
# Seeds: small files of each kind the writer makes, and the regression inputs.
QUIVEX_FUZZ_SEEDS="$corpus" "$build/tests/test_fuzz" --gtest_filter=FuzzRegressions.WriteSeeds >/dev/null
cp -n "$root"/tests/fuzz/regressions/* "$corpus"/ 2>/dev/null || true

"$build/fuzz/fuzz_open" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -max_len=65536 -artifact_prefix="$crashes/"
