#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Times tallix-cli writing LISTINGS TEST3.SR listings of the dipper data (two groups) into
# one global file against writing them to the screen (standard output to /dev/null). The
# cost of a listing in the global file must not grow with the file.
#
#   bench/global_file_bench.sh [BUILD-DIR] [LISTINGS]   (defaults: build 800)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-"$root/build"}
listings=${2:-800}
cli="$build/src/cli/tallix-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

script() {
  echo "open-mark $root/examples/dipper.inp"
  echo "select all"
  echo "output $1"
  seq "$listings" | sed 's/.*/test3sr/'
}
script screen >"$work/screen.script"
script "global $work/global.txt" >"$work/global.script"

seconds() {
  start=$(date +%s.%N)
  "$cli" --quiet --script "$1" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l | awk '{ printf "%.2f", $1 }'
}
screen=$(seconds "$work/screen.script")
global=$(seconds "$work/global.script")
echo "$listings TEST3.SR listings: screen ${screen} s, global file ${global} s ($(wc -c <"$work/global.txt") bytes)"
