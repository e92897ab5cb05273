#!/usr/bin/env bash
# Runs every benchmark built in <build>/bench, one after the other.
set -euo pipefail
build=${1:-build}
found=0
for exe in "$build"/bench/*; do
  if [ -f "$exe" ] && [ -x "$exe" ]; then
    found=1
    echo "== $(basename "$exe")"
    "$exe"
  fi
done
if [ "$found" = 0 ]; then
  echo "no benchmark built in $build/bench" >&2
  exit 1
fi
