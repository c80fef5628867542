#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts it. The database file
# and Corvane.ini are kept beside the executable, in build-release/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
cmake --build build-release --target corvane -j"$(nproc)"
exec build-release/corvane
