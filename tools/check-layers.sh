#!/usr/bin/env bash
# Fails when a folder includes a header of a folder it may not use: the
# rule of the README's architecture table. Every library exposes the tree's
# root as its include path, so the compiler alone would not notice.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A uses=(
  [core]=""
  [platform]=""
  [store]="core platform"
  [reports]="core platform store"
  [importer]="core platform store"
  [widgets]="platform store"
  [resources]=""
  [dialogs]="core platform store reports importer widgets resources"
  [app]="core platform store reports importer widgets dialogs resources"
)

status=0
for folder in "${!uses[@]}"; do
  [ -d "$folder" ] || continue
  allowed=" $folder ${uses[$folder]} "
  while IFS= read -r line; do
    file=${line%%:*}
    used=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"${line#*:}")
    if [[ "$allowed" != *" $used "* ]]; then
      echo "$file uses $used/, which $folder/ may not use" >&2
      status=1
    fi
  done < <(grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' \
             "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done
exit $status
