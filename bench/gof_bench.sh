#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the single-state goodness-of-fit commands of tallix-cli on a simulated MARK file
# (N animals, one per line, K occasions, G groups; seeded) against opening the file alone.
# Each figure is the median wall time of RUNS runs; peak memory comes from /usr/bin/time -v
# when it is installed.
#
#   bench/gof_bench.sh [BUILD-DIR] [N] [K] [G] [RUNS]
#   (defaults: build-bench 1000000 20 2 5; the build folder is configured in Release)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-"$root/build-bench"}
n=${2:-1000000}
k=${3:-20}
g=${4:-2}
runs=${5:-5}

data_dir=$(mktemp -d)
trap 'rm -rf "$data_dir"' EXIT
log="$data_dir/build.log"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLIX_BUILD_GUI=OFF -DTALLIX_BUILD_TESTS=OFF &&
       cmake --build "$build" -j2 --target tallix-cli gen_cjs; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
file="$data_dir/cjs.inp"
"$build/bench/tools/gen_cjs" "$file" "$n" "$k" "$g" 20021105
cli="$build/src/cli/tallix-cli"
echo "file: $n lines, K = $k, g = $g, $(wc -c <"$file") bytes; median of $runs runs"

# Median wall time (seconds) of running the command $runs times.
median() {
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
  done | sort -g | awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.3f", m }'
}

peak_mb() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }'
  else
    printf "n/a"
  fi
}

open_time=$(median "$cli" --quiet "$file")
printf "%-12s %8s s  %6s MB\n" "open" "$open_time" "$(peak_mb "$cli" --quiet "$file")"
for command in sum-tests test3sr test3sm test2ct test2cl m-array; do
  t=$(median "$cli" --quiet "$file" "$command")
  ratio=$(echo "$t / $open_time" | bc -l)
  printf "%-12s %8s s  %6s MB  %.2f x open\n" "$command" "$t" "$(peak_mb "$cli" --quiet "$file" "$command")" "$ratio"
done
