#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: once in build/ (Release) and once in
# build-asan/ under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
ctest --test-dir build --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGBAKIT_SANITIZE=ON -DGBAKIT_BENCHMARKS=OFF
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure

# The Windows console and command layer of kilnorgba must keep compiling.
# (cross-compile step goes here)
