#!/usr/bin/env bash
# Builds Veldrana and runs the whole test suite headless: the source format
# is checked first, then the suite runs as built (warnings are errors), once
# more under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer,
# and each fuzzer gets a short run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --test --a11y
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== Checking the source format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== Building and testing the reader"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELDRANA_WERROR=ON
cmake --build build-test -j"$jobs"
# The plain run's closing summary is printed again at the very end; the
# suite is not run a second time for it.
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
ctest --test-dir build-test --output-on-failure -j"$jobs" | tee "$summary"

echo "== Building and testing under the sanitizers"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELDRANA_WERROR=ON -DVELDRANA_SANITIZE=ON -DVELDRANA_BUILD_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

echo "== A short run of each fuzzer"
bash tools/fuzz.sh "${VELDRANA_FUZZ_SECONDS:-20}"

# The suite's closing summary, from the plain run.
grep -E '^[0-9]+% tests passed|^Total Test time' "$summary"
