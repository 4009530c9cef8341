#!/usr/bin/env bash
# Fails, naming each file and line, when a tracked C or C++ file differs from what clang-format
# makes of it with the repository's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
