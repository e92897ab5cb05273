#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts TALLIX: the desktop program when there is a display; without one, says so and
# runs the command-line front end on the example data instead.
set -euo pipefail
build=${1:-build}
if [ -x "$build/src/gui/tallix" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$build/src/gui/tallix"
fi
echo "No display for the desktop program tallix: running tallix-cli on examples/dipper.inp (see README, tallix-cli)."
exec "$build/src/cli/tallix-cli" examples/dipper.inp
