#!/usr/bin/env bash
# Checks that every folder under src/ includes only headers of its own level
# or the levels below it, as the README's layout section lists them:
#   0 platform, core   1 engine   2 scene, render   3 ui, files   4 app, run
# No folder calls upward; an exception would be listed below with its reason.
set -euo pipefail
cd "$(dirname "$0")/../src"
declare -A level=([platform]=0 [core]=0 [engine]=1 [scene]=2 [render]=2 [ui]=3 [files]=3 [app]=4 [run]=4)
allowed=(
)
bad=0
for file in */*.h */*.cpp; do
  folder=${file%%/*}
  [ -n "${level[$folder]:-}" ] || continue
  while read -r header; do
    target=${header%%/*}
    [ -n "${level[$target]:-}" ] || continue
    [ "${level[$target]}" -le "${level[$folder]}" ] && continue
    [[ " ${allowed[*]} " == *" $file $header "* ]] && continue
    echo "$file includes $header, a folder above it" >&2
    bad=1
  done < <(sed -n 's/^#include "\([a-z_]*\/[^"]*\)".*/\1/p' "$file")
done
for entry in "${allowed[@]}"; do
  set -- $entry
  grep -q "^#include \"$2\"" "$1" || { echo "listed exception no longer needed: $1 $2" >&2; bad=1; }
done
exit $bad
