#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer, address and undefined sanitizers) in
# build-fuzz and runs it for a bounded time: "open" over ".qvx" and ".sim" inputs,
# "3ds" over 3DS mesh files. Crashes land in build-fuzz/fuzz/crashes; keep each
# simulation-file one, once fixed, in tests/fuzz/regressions so that test_fuzz
# replays it, and each 3DS one as a case of the reader's damaged-file test.
#   scripts/fuzz.sh [seconds per run, default 300] [jobs, default 2] [open|3ds, default open]
set -euo pipefail
seconds=${1:-300}
jobs=${2:-2}
target=${3:-open}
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
crashes="$build/fuzz/crashes"
case "$target" in
  open)
    cmake --build "$build" -j"$jobs" --target fuzz_open test_fuzz
    corpus="$build/fuzz/corpus"
    mkdir -p "$corpus" "$crashes"
    # Seeds: small files of each kind the writer makes, and the regression inputs.
    QUIVEX_FUZZ_SEEDS="$corpus" "$build/tests/test_fuzz" --gtest_filter=FuzzRegressions.WriteSeeds >/dev/null
    cp -n "$root"/tests/fuzz/regressions/* "$corpus"/ 2>/dev/null || true
    ;;
  3ds)
    cmake --build "$build" -j"$jobs" --target fuzz_3ds test_Dialogs
    corpus="$build/fuzz/corpus_3ds"
    mkdir -p "$corpus" "$crashes"
    # Seeds: the reader tests' small files.
    QUIVEX_FUZZ_SEEDS="$corpus" "$build/tests/test_Dialogs" --gtest_filter=ThreeDSReader.WriteFuzzSeeds >/dev/null
    ;;
  *)
    echo "unknown fuzz target: $target (open or 3ds)" >&2
    exit 2
    ;;
esac

"$build/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -max_len=65536 -artifact_prefix="$crashes/"
