#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The data path of tallix-cli next to the machine's own tools on the same files: `cat`
# and `wc -l` read each file, then tallix-cli opens it, runs the single-site suite on it,
# and the multisite tests (WBWA + Test3G + Test M) on a file of 5 sites. Every figure is
# the median of RUNS runs, page cache warm; CPU time is user + system (steadier than wall
# time on a shared machine), peak memory is the maximum resident set of the process.
#
#   bench/data_path_bench.sh [BUILD-DIR] [N] [RUNS]    (defaults: build 1000000 5)
#
# Needs tallix-cli and the two generators built (`cmake --build BUILD --target tallix-cli
# gen_cjs gofms_simulate`, with TALLIX_BUILD_BENCH on) and /usr/bin/time.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-"$root/build"}
n=${2:-1000000}
runs=${3:-5}
cli="$build/src/cli/tallix-cli"
for tool in "$cli" "$build/bench/tools/gen_cjs" "$build/bench/tools/gofms_simulate" /usr/bin/time; do
  if [ ! -x "$tool" ]; then
    echo "data_path_bench: $tool is missing (see the usage at the top of this script)" >&2
    exit 1
  fi
done

data_dir=$(mktemp -d)
trap 'rm -rf "$data_dir"' EXIT
single="$data_dir/cjs.inp"
multi="$data_dir/ms5.inp"
big="$data_dir/cjs4.inp"
"$build/bench/tools/gen_cjs" "$single" "$n" 20 2 20021105
"$build/bench/tools/gofms_simulate" 5 20 "$n" 20021105 "$multi" >/dev/null
"$build/bench/tools/gen_cjs" "$big" $((4 * n)) 20 2 20021105
tiny="$data_dir/tiny.inp"
head -n 1 "$single" >"$tiny"

# "wall cpu peak_kb" of one run of a command, from /usr/bin/time.
one_run() {
  /usr/bin/time -f "%e %U %S %M" -o "$data_dir/time" "$@" >/dev/null 2>&1
  awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$data_dir/time"
}

# "wall cpu peak_kb": the median wall and CPU times of RUNS runs and the largest peak.
median_run() {
  for _ in $(seq "$runs"); do
    one_run "$@"
  done >"$data_dir/runs"
  wall=$(cut -d' ' -f1 "$data_dir/runs" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  cpu=$(cut -d' ' -f2 "$data_dir/runs" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  peak=$(cut -d' ' -f3 "$data_dir/runs" | sort -g | tail -n 1)
  echo "$wall $cpu $peak"
}

field() { echo "$1" | cut -d' ' -f"$2"; }

bytes=$(wc -c <"$single")
mb=$(echo "$bytes / 1000000" | bc -l)
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; median of $runs runs"
echo "file: $n histories, K = 20, 2 groups, $bytes bytes"
# cat and wc -l take a few ms on the file, below the 10 ms that /usr/bin/time resolves:
# each reads it ten times in one run, and a tenth of that run is shown.
tenth() { awk '{ printf "%.4f %.4f %d\n", $1 / 10, $2 / 10, $3 }'; }
set -- "$single" "$single" "$single" "$single" "$single" "$single" "$single" "$single" "$single" "$single"
cat_run=$(median_run cat "$@" | tenth)
wc_run=$(median_run wc -l "$@" | tenth)
set --
baseline=$(median_run "$cli" --quiet "$tiny")
open=$(median_run "$cli" --quiet "$single")
printf "%-34s %7s s wall %7s s CPU %8.0f MB/s CPU\n" "cat (a tenth of ten reads)" "$(field "$cat_run" 1)" "$(field "$cat_run" 2)" \
  "$(echo "$mb / ($(field "$cat_run" 2) + 0.00001)" | bc -l)"
printf "%-34s %7s s wall %7s s CPU %8.0f MB/s CPU\n" "wc -l (a tenth of ten reads)" "$(field "$wc_run" 1)" "$(field "$wc_run" 2)" \
  "$(echo "$mb / ($(field "$wc_run" 2) + 0.00001)" | bc -l)"
open_cpu=$(echo "$(field "$open" 2) - $(field "$baseline" 2)" | bc -l)
printf "%-34s %7s s wall %7s s CPU %8.0f MB/s CPU  (%.1f x cat's CPU)\n" "tallix-cli open" "$(field "$open" 1)" \
  "$(field "$open" 2)" "$(echo "$mb / $(field "$open" 2)" | bc -l)" \
  "$(echo "$(field "$open" 2) / ($(field "$cat_run" 2) + 0.00001)" | bc -l)"
printf "%-34s %7s s CPU beyond a one-line file (%.3f s: start and exit)\n" "  open alone" \
  "$(printf "%.3f" "$open_cpu")" "$(field "$baseline" 2)"
printf "%-34s %7.1f bytes per history (%.1f net of the %d KB of a one-line file)\n" "  peak memory" \
  "$(echo "$(field "$open" 3) * 1024 / $n" | bc -l)" \
  "$(echo "($(field "$open" 3) - $(field "$baseline" 3)) * 1024 / $n" | bc -l)" "$(field "$baseline" 3)"

suite=$(median_run "$cli" --quiet "$single" test3sr test3sm test2ct test2cl)
printf "%-34s %7s s wall %7s s CPU  %.2f x the open (CPU)\n" "open + TEST3.SR/SM + TEST2.CT/CL" \
  "$(field "$suite" 1)" "$(field "$suite" 2)" "$(echo "$(field "$suite" 2) / $(field "$open" 2)" | bc -l)"

mopen=$(median_run "$cli" --quiet "$multi")
mtests=$(median_run "$cli" --quiet "$multi" test-wbwa test3g testm)
echo "file: $n histories, K = 20, 5 sites, $(wc -c <"$multi") bytes"
printf "%-34s %7s s wall %7s s CPU\n" "tallix-cli open" "$(field "$mopen" 1)" "$(field "$mopen" 2)"
printf "%-34s %7s s wall %7s s CPU  %.3f s CPU beyond the open\n" "open + WBWA + Test3G + Test M" \
  "$(field "$mtests" 1)" "$(field "$mtests" 2)" "$(echo "$(field "$mtests" 2) - $(field "$mopen" 2)" | bc -l)"

big_cat=$(median_run cat "$big")
big_open=$(median_run "$cli" --quiet "$big")
echo "file: $((4 * n)) histories, K = 20, 2 groups, $(wc -c <"$big") bytes"
printf "%-34s %7s s wall %7s s CPU\n" "cat" "$(field "$big_cat" 1)" "$(field "$big_cat" 2)"
printf "%-34s %7s s wall %7s s CPU  %.1f bytes per history\n" "tallix-cli open" "$(field "$big_open" 1)" \
  "$(field "$big_open" 2)" "$(echo "$(field "$big_open" 3) * 1024 / (4 * $n)" | bc -l)"
