#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the R package of r/ against the core libraries of a CMake build folder and
# installs it into an R library folder:
#   scripts/r-package.sh SOURCE-DIR BUILD-DIR LIBRARY-DIR
# The package is built from a copy in BUILD-DIR/r/tallix (the source tree stays clean),
# with the example data sets of examples/ shipped in its inst/extdata.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
lib=$3
stage=$build/r/tallix
rm -rf "$stage"
mkdir -p "$stage/inst/extdata" "$lib"
cp -R "$src/r/." "$stage/"
cp "$src"/examples/*.inp "$stage/inst/extdata/"
export TALLIX_SOURCE_DIR=$src TALLIX_BUILD_DIR=$build
# The package's C++ file through the build's compiler launcher (ccache), if it has one.
if [ -n "${TALLIX_R_LAUNCHER:-}" ]; then
  makevars=$build/r/Makevars
  echo "CXX20 = ${TALLIX_R_LAUNCHER} $(R CMD config CXX20)" > "$makevars"
  export R_MAKEVARS_USER=$makevars
fi
# The examples of the help pages are installed too, for example() and the tests.
log=$build/r/install.log
if ! R CMD INSTALL --no-multiarch --strip --example --library="$lib" "$stage" > "$log" 2>&1; then
  cat "$log"
  echo "R CMD INSTALL failed (log: $log)" >&2
  exit 1
fi
