#!/usr/bin/env bash
# Installs what is missing, builds, and starts the system.
# Arguments are passed to the program (e.g. --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kelv
exec ./build/kelv "$@"
