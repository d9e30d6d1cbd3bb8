#!/usr/bin/env bash
# Fails on any tracked C++ file that the project's .clang-format would change,
# naming each one.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r -d '' f; do
  if ! clang-format --dry-run -Werror "$f" 2>/dev/null; then
    echo "Not formatted: $f (make format fixes it)" >&2
    status=1
  fi
done < <(git ls-files -z '*.cpp' '*.h')
exit $status
