#!/usr/bin/env bash
# Installs what building and running the kit's programs needs (scripts/window-packages.txt, not
# the tests' list), builds lumaq, lumaqc and kilnorgba with its toolchain tree in build/, and
# starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh scripts/window-packages.txt
# Without the tests and the benchmark, whose libraries the short list leaves out; test-all.sh
# turns the tests on again in the same folder.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DGBAKIT_BENCHMARKS=OFF
cmake --build build --target lumaq lumaqc kilnorgba devkitadv
exec build/converter/lumaq "$@"
