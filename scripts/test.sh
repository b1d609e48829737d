#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test, then runs the core tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then fuzzes every reader and writer. After
# the first tests it checks an installation into a temporary prefix and builds the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

# Optimised as the program ships, without debug information: the suite needs none, and leaving it
# out shortens the largest build of the run.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure
# Installs the build above into a temporary prefix, checks the installed files, builds the .deb.
bash scripts/package-test.sh build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_WERROR=ON \
      -DKV_BUILD_GUI=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure -L core

# The survey round trip under libFuzzer for a minute, seeded with every survey of the project;
# a crash, a sanitizer report or a second save that differs from the first fails the script.
# Only the core library and the targets are built, with clang, in a build of their own.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DKV_FUZZ=ON -DKV_SANITIZE=ON -DKV_WERROR=ON -DKV_BUILD_GUI=OFF -DKV_BUILD_BENCH=OFF >/dev/null
checks="AttributeFile ClipPolygon PlotterChain Adjustment Profile Editors"
cmake --build build-fuzz -j "$jobs" --target SurveyRoundTripFuzz $(printf '%sFuzz ' $checks)
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp tests/data/*/*.grt examples/*.grt tests/fuzz/regressions/* "$corpus"/
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-fuzz/tests/fuzz/SurveyRoundTripFuzz -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix=build-fuzz/ -print_final_stats=1 "$corpus"

# Then the other readers and writers, 25 seconds each, seeded with their findings (the surveys
# too where a survey is the input); a failed check fails the script.
for check in $checks; do
  seeds=$(mktemp -d -p "$corpus")
  cp tests/fuzz/seeds/"$check"/* "$seeds"/
  case $check in
    PlotterChain | Adjustment | Profile) cp tests/data/*/*.grt examples/*.grt "$seeds"/ ;;
  esac
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build-fuzz/tests/fuzz/"$check"Fuzz -max_total_time=25 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/"$check"- -print_final_stats=1 "$seeds"
done
