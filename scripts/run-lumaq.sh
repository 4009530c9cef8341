#!/usr/bin/env bash
# Installs what is missing, builds the kit in build/ and starts the lumaq window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
exec build/converter/lumaq "$@"
