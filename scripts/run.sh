#!/usr/bin/env bash
# Starts TALLIX: for now the command-line front end on the example data, showing the
# data summary.
set -euo pipefail
build=${1:-build}
exec "$build/src/cli/tallix-cli" examples/dipper.inp
