#!/usr/bin/env bash
# Builds Veldrana and starts it on the bundled demo story.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# Only the reader and its story: the tests, benchmarks and tools are left out.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELDRANA_BUILD_TESTS=OFF -DVELDRANA_BUILD_BENCH=OFF -DVELDRANA_BUILD_TOOLS=OFF
cmake --build build -j"$(nproc)"
exec build/app/veldrana
