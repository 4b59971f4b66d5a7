#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what .clang-format makes of it.
# With --fix it formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/kelv-format.$$; then
  grep -o '^[^:]*\.\(cpp\|h\)' /tmp/kelv-format.$$ | sort -u | sed 's/^/not formatted: /'
  rm -f /tmp/kelv-format.$$
  echo "Run scripts/checkformat.sh --fix (or git clang-format) and commit the result."
  exit 1
fi
rm -f /tmp/kelv-format.$$
