#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the multistate commands "Test WBWA", "TEST3G" and "TESTM" together through
# tallix-cli on simulated Arnason-Schwarz histories (bench/gofms_simulate.cpp).
#
# Usage: bench/gofms_bench.sh [BUILD_DIR]   (default: build; configure with a Release or
#        RelWithDebInfo build type)
# For each data set it reports the time to open the file alone, the time to open it and
# run the three commands, and their difference: the time of the three commands.
set -eu

build=${1:-build}
sim=$build/bench/tools/gofms_simulate
cli=$build/src/cli/tallix-cli
for tool in "$sim" "$cli"; do
  if [ ! -x "$tool" ]; then
    echo "gofms_bench.sh: $tool not found; build the targets gofms_simulate and tallix-cli first" >&2
    exit 2
  fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }

# best of three runs of a command, in seconds
best_of_three() {
  best=""
  for _ in 1 2 3; do
    t0=$(now)
    "$@" > /dev/null
    t1=$(now)
    best=$(echo "$t0 $t1 ${best:-inf}" | awk '{ d = $2 - $1; if ($3 == "inf" || d < $3) print d; else print $3 }')
  done
  echo "$best"
}

bench() {
  sites=$1 occasions=$2 animals=$3
  file=$tmp/sim_${sites}_${occasions}_${animals}.inp
  "$sim" "$sites" "$occasions" "$animals" 20261216 "$file"
  open_only=$(best_of_three "$cli" --quiet "$file")
  with_tests=$(best_of_three "$cli" --quiet "$file" test-wbwa test3g testm)
  echo "$sites $occasions $animals $open_only $with_tests" |
    awk '{ printf "s=%d K=%d N=%d: open %.3f s, open + 3 commands %.3f s, 3 commands %.3f s\n", $1, $2, $3, $4, $5, $5 - $4 }'
}

bench 3 6 30000
bench 5 20 1000000
