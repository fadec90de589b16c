#!/usr/bin/env bash
# Builds Veldrana and starts it on the bundled demo story.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The reader, its story and the author's tools (veldrana-check and
# veldrana-storyboard beside the reader in build/app/); the tests and
# benchmarks are left out.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELDRANA_BUILD_TESTS=OFF -DVELDRANA_BUILD_BENCH=OFF -DVELDRANA_BUILD_TOOLS=ON
cmake --build build -j"$(nproc)"
exec build/app/veldrana
