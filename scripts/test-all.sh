#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: once in build/ (Release), with the
# Debian package made from it and checked, and once in build-asan/ under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

# Every C and C++ file as clang-format writes it.
bash scripts/check-format.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DGBAKIT_BENCHMARKS=ON -DGBAKIT_WINDOW=ON \
  -DBUILD_TESTING=ON
cmake --build build
ctest --test-dir build --output-on-failure

# The Debian package, unpacked without root and checked from there.
bash tests/packaging/check-package.sh build

# The Release build runs the engine's AVX2 pass where the processor has it; this one runs the
# portable pass, so both are tested.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGBAKIT_SANITIZE=ON -DGBAKIT_BENCHMARKS=OFF \
  -DGBAKIT_PORTABLE_ENGINE=ON
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure

# The Windows console and command layer of kilnorgba must keep compiling.
cmake -S . -B build-win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DGBAKIT_WINDOW=OFF -DGBAKIT_BENCHMARKS=OFF -DBUILD_TESTING=OFF
cmake --build build-win32 --target kilnorgba

# The picture readers' fuzz target (libFuzzer, so clang), under AddressSanitizer and
# UndefinedBehaviorSanitizer: the seed corpus that the tests' bitmap writer makes is replayed,
# then a minute of fuzzing; a finding stops the script, its input kept in build-fuzz/findings/.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGBAKIT_SANITIZE=ON -DGBAKIT_BENCHMARKS=OFF -DGBAKIT_WINDOW=ON
cmake --build build-fuzz --target picture_fuzz picture_fuzz_seeds
rm -rf build-fuzz/seeds
mkdir -p build-fuzz/corpus build-fuzz/findings
build-fuzz/tests/fuzz/picture_fuzz_seeds build-fuzz/seeds
build-fuzz/tests/fuzz/picture_fuzz -runs=0 -artifact_prefix=build-fuzz/findings/ build-fuzz/seeds
build-fuzz/tests/fuzz/picture_fuzz -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus build-fuzz/seeds
