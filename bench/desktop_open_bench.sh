#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Opening a large MARK file in the desktop program against tallix-cli: N simulated
# histories (one animal a line, K occasions, G groups; seeded) opened by
# `tallix-cli FILE` and by `tallix --open-and-quit FILE` (opens, shows the summary and the
# History listing, quits), the latter also with the accessibility bridge on, as for a
# screen reader (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1). The bridge talks to the AT-SPI bus of
# the session: without a session bus, the script starts one with the AT-SPI bus on it for
# that row (dbus-daemon and at-spi-bus-launcher of at-spi2-core), else the row would time
# a bridge with nobody to talk to. Each figure is the median of RUNS
# runs: wall time, and CPU time (user + system) which a busy machine disturbs less. The
# desktop program runs on $DISPLAY, or on a virtual display (Xvfb) started once for all
# the runs when none is set, so that neither the server's start nor its drawing is timed.
#
#   bench/desktop_open_bench.sh [BUILD-DIR] [N] [K] [G] [RUNS]   (defaults: build 500000 20 2 5)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-"$root/build"}
n=${2:-500000}
k=${3:-20}
g=${4:-2}
runs=${5:-5}

cmake --build "$build" -j2 --target tallix tallix-cli gen_cjs >/dev/null
data_dir=$(mktemp -d)
server=""
bus=""
launcher=""
trap 'for p in $launcher $bus $server; do kill "$p" 2>/dev/null; done; rm -rf "$data_dir"' EXIT
file="$data_dir/histories.inp"
"$build/bench/tools/gen_cjs" "$file" "$n" "$k" "$g" 20021105
echo "file: $n lines, K = $k, g = $g, $(wc -c <"$file") bytes; median of $runs runs"

# Prints "WALL CPU" (seconds), the medians over $runs runs of the command.
measure() {
  local out="$data_dir/times"
  : >"$out"
  for _ in $(seq "$runs"); do
    { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>>"$out"
  done
  awk '{ w[NR] = $1; c[NR] = $2 + $3 }
       function median(a, n,   i, j, t) {
         for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
         return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
       }
       END { printf "%.3f %.3f\n", median(w, NR), median(c, NR) }' "$out"
}

desktop=("$build/src/gui/tallix" --open-and-quit "$file")
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display number and writes it to fd 3 once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$data_dir/display" 2>/dev/null &
  server=$!
  for _ in $(seq 100); do
    [ -s "$data_dir/display" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$data_dir/display")"
fi
echo "display $DISPLAY; load average $(cut -d ' ' -f 1-3 /proc/loadavg) before"

read -r cli_wall cli_cpu < <(measure "$build/src/cli/tallix-cli" "$file")
read -r gui_wall gui_cpu < <(measure env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=0 "${desktop[@]}")

at_spi=/usr/libexec/at-spi-bus-launcher
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-daemon >/dev/null && [ -x "$at_spi" ]; then
  { read -r address; read -r bus; } < <(dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS=$address
  "$at_spi" --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  sleep 0.5
fi
echo "accessibility bridge: session bus ${DBUS_SESSION_BUS_ADDRESS:-none}"
read -r a11y_wall a11y_cpu < <(measure env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "${desktop[@]}")

printf '%-34s %8s %8s %10s %10s\n' "" "wall s" "CPU s" "wall/cli" "CPU/cli"
row() { printf '%-34s %8s %8s %10.2f %10.2f\n' "$1" "$2" "$3" "$(echo "$2 / $cli_wall" | bc -l)" "$(echo "$3 / $cli_cpu" | bc -l)"; }
row "tallix-cli FILE" "$cli_wall" "$cli_cpu"
row "tallix (desktop)" "$gui_wall" "$gui_cpu"
row "tallix, accessibility bridge on" "$a11y_wall" "$a11y_cpu"
echo "load average $(cut -d ' ' -f 1-3 /proc/loadavg) after"
