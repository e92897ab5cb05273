# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands of the README: `make run` and `make test`.
# Each installs the Debian packages that are missing, configures and builds in build/.

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake g++ make libeigen3-dev libboost-math-dev qt6-base-dev libgtest-dev xdg-utils
# JSON of the result model (tallix-cli --format json).
PACKAGES += nlohmann-json3-dev
# Qt's platform plugins: xcb shows the desktop program, offscreen runs its tests without a
# display. Qt only recommends them, so --no-install-recommends would leave them out.
PACKAGES += qt6-qpa-plugins
# A fixed-pitch font for the results window (its tests check that the font is fixed-pitch).
PACKAGES += fonts-dejavu-core
# The results window's plots (Qt Charts; its CMake package needs the Qt OpenGL development
# files, which qt6-charts-dev does not pull in) and their SVG export.
PACKAGES += qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
# pdftotext, with which the tests read back the PDF reports of the results window.
PACKAGES += poppler-utils
# `make package`: dpkg-shlibdeps finds the package's library dependencies.
PACKAGES += dpkg-dev
# localedef and the locale sources, with which the tests generate German and French
# locales (decimal comma) to check that no output depends on the locale.
PACKAGES += locales
# NLopt, for the tests only: a minimiser independent of the program's checks that the
# JMV/AS fits reach the optimum.
PACKAGES += libnlopt-cxx-dev
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Options a target gives to the configure step; the others keep what the build folder has.
CMAKE_OPTIONS :=

# `make test` (which the CI runs) treats warnings as errors and leaves the benchmarks out;
# `make bench` builds them.
test: CMAKE_OPTIONS += -DTALLIX_WERROR=ON -DTALLIX_BUILD_BENCH=OFF
# The R package of r/: `make test` builds it into $(BUILD)/r/library and runs its tests
# (R, Rcpp and testthat from Debian); `make r` also installs it for the user.
R_PACKAGES := r-base-dev r-cran-rcpp r-cran-testthat
test r: PACKAGES += $(R_PACKAGES)
test r: CMAKE_OPTIONS += -DTALLIX_BUILD_R=ON
# The packages install under /usr, and the manual pages name the paths there.
package: CMAKE_OPTIONS += -DCMAKE_INSTALL_PREFIX=/usr
# `make lint-package` checks both packages with lintian and the desktop entry.
lint-package: PACKAGES += lintian desktop-file-utils
bench: CMAKE_OPTIONS += -DTALLIX_BUILD_BENCH=ON
# A virtual X display for `make screenshots` only (xvfb-run needs xauth).
screenshots: PACKAGES += xvfb xauth

.PHONY: all deps configure build run test sanitize tsan fuzz bench screenshots package lint-package r clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_OPTIONS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./scripts/run.sh $(BUILD)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B build-asan -DTALLIX_SANITIZE=ON -DTALLIX_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Debug > /dev/null
	@cmake --build build-asan -j $(JOBS)
	@ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The test suite under ThreadSanitizer in build-tsan: every non-GUI test and the desktop
# program's tests on the offscreen platform (Qt itself is not instrumented, so races
# inside Qt are not seen; those between the program's own threads are). A report makes
# its test fail (exitcode 66).
tsan: deps
	@cmake -S . -B build-tsan -DTALLIX_TSAN=ON -DTALLIX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	@cmake --build build-tsan -j $(JOBS)
	@TSAN_OPTIONS="exitcode=66 second_deadlock_stack=1 $(TSAN_OPTIONS)" QT_QPA_PLATFORM=offscreen \
	  ctest --test-dir build-tsan --output-on-failure -j $(JOBS)

# The libFuzzer harnesses of the two readers (clang, AddressSanitizer, UBSan) in build-fuzz.
# Run one, e.g. for ten minutes on a working copy of its seeds:
#   build-fuzz/tests/fuzz/fuzz_verdane -max_total_time=600 CORPUS-DIR tests/fuzz/seeds/verdane
fuzz: PACKAGES += clang libclang-rt-14-dev  # the compiler and libFuzzer's runtime
fuzz: deps
	@cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTALLIX_FUZZ=ON -DTALLIX_BUILD_GUI=OFF \
	  -DTALLIX_BUILD_TESTS=OFF -DTALLIX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_verdane fuzz_mark

bench: build
	@./bench/run_all.sh $(BUILD)

# The pictures of the desktop program in docs/, taken on a virtual display.
screenshots: build
	@./scripts/screenshots.sh $(BUILD)

# Two Debian packages: tallix-cli (the terminal program, its manual page and the
# documentation; no Qt) and tallix (the desktop program, which depends on tallix-cli).
package: build
	@cd $(BUILD) && cpack -G DEB

# lintian on both packages (no error, no warning allowed) and desktop-file-validate on the
# desktop entry (no hint either).
lint-package: package
	@debs=$$(ls $(BUILD)/tallix*_$$(sed -n 's/^project(tallix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-*.deb); \
	  echo "lintian $$debs"; lintian --fail-on error,warning $$debs
	@out=$$(desktop-file-validate packaging/tallix.desktop); echo "$$out"; [ -z "$$out" ]

# The R package alone (the core libraries and the package, not the programs): built into
# $(BUILD)/r/library against this build's core libraries, then installed into the user's R
# library (R_LIBRARY=DIR installs it elsewhere). An installed R package is a self-contained
# folder: the build folder may go afterwards.
R_LIBRARY ?= $(shell Rscript -e 'cat(path.expand(Sys.getenv("R_LIBS_USER")))' 2>/dev/null)
r: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tallix_r
	@mkdir -p "$(R_LIBRARY)"
	@rm -rf "$(R_LIBRARY)/tallix"
	@cp -R $(BUILD)/r/library/tallix "$(R_LIBRARY)/"
	@echo "The R package tallix is installed in $(R_LIBRARY): library(tallix)"

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
