#!/usr/bin/env bash
# Fails when two tracked paths differ only in letter case: a clone on a
# case-insensitive file system (Windows, macOS) would keep only one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
clashes=$(git ls-files | awk '{ print tolower($0) "\t" $0 }' | sort | awk -F'\t' '
  $1 == last { if (!shown) print lastPath; print $2; shown = 1; next }
  { last = $1; lastPath = $2; shown = 0 }')
if [ -n "$clashes" ]; then
  echo "Paths that differ only in letter case:" >&2
  echo "$clashes" >&2
  exit 1
fi
