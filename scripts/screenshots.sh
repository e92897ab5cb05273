#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures of the desktop program for the README: starts it on a virtual X display
# (Xvfb), opens the example data, runs TEST3.SR on every group and saves PNG files of
# the workspace (the data beside the result's table, then its P-value plot, then in a dark
# colour scheme) and of the screen with a menu open into docs/.
# Usage: scripts/screenshots.sh [BUILD-DIR] [CODE]   (CODE: the command to run, default 32)
set -euo pipefail
build=${1:-build}
code=${2:-32}
tool="$build/src/gui/tallix-screenshots"
if [ ! -x "$tool" ]; then
  echo "screenshots: $tool is missing; build with the desktop program (TALLIX_BUILD_GUI=ON)" >&2
  exit 1
fi
if ! command -v xvfb-run > /dev/null; then
  echo "screenshots: xvfb-run is missing (Debian package xvfb)" >&2
  exit 1
fi
# Pictures of a first start: no window geometry remembered from the user's own runs.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" \
  "$tool" docs examples/dipper.inp "$code"
