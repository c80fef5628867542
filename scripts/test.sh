#!/usr/bin/env bash
# Installs what is missing, builds Corvane and its tests with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs the whole suite with ctest. Widget
# tests use Qt's offscreen platform; the end-to-end tests drive the real
# program on an X server of their own (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)" "$@"
