#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark built in <build>/bench, then every benchmark script of bench/.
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
# Benchmarks that drive the programs through a script (bench/<name>.sh BUILD).
here=$(dirname "$0")
for script in "$here"/*.sh; do
  if [ "$(basename "$script")" != "run_all.sh" ]; then
    found=1
    echo "== $(basename "$script")"
    "$script" "$build"
  fi
done
if [ "$found" = 0 ]; then
  echo "no benchmark built in $build/bench" >&2
  exit 1
fi
