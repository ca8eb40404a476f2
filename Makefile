# Two entry points for a fresh Debian 12 machine:
#   make run   installs what is missing, builds, makes the data and plays the show
#   make test  installs what is missing, builds and runs every test, then all
#              of them again under the address and undefined-behaviour sanitizers,
#              then the show's frames drawn through our GL layer over OpenGL ES 2
# Everything else here is a step of those two.

PRESET ?= default
JOBS   ?= $(shell nproc)

# Each configure preset's build folder, its binaryDir in CMakePresets.json; the
# preset alone decides where a build goes, and `configure` checks that it went there.
PRESET_DIRS = default:build ci:build asan:build-asan fuzz:build-fuzz gles:build-gles win32:build-win32 web:build-web
preset_dir = $(patsubst $(1):%,%,$(filter $(1):%,$(PRESET_DIRS)))
BUILD = $(call preset_dir,$(PRESET))
ifeq ($(BUILD),)
$(error PRESET=$(PRESET) is not a configure preset of CMakePresets.json ($(PRESET_DIRS)))
endif

# Debian packages the build, the show, the data and the tests need (xfonts-base:
# the virtual X server's message boxes draw their text with its core fonts;
# fonts-dejavu-core: the pictures' lettering; fonts-dejavu-extra: the setup
# dialog's condensed face).
DEPS = cmake g++ pkg-config make \
       libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libegl-dev libgles-dev libturbojpeg0-dev \
       libmpg123-dev libopenmpt-dev libimgui-dev libstb-dev fonts-dejavu-core fonts-dejavu-extra \
       libmp3lame-dev libfreetype-dev \
       libgtest-dev xvfb xauth xdotool x11-utils libx11-dev xfonts-base unar \
       libbenchmark-dev zlib1g-dev ffmpeg

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# A value as one shell word, whatever it holds: the checkout may live in a
# folder whose path has spaces, quotes or dollar signs.
shq = '$(subst ','\'',$(1))'

.PHONY: deps configure build data run video docs test test-asan test-gles suite bench bench-gles fuzz windows windows-deps test-windows \
        install uninstall deb deb-deps test-deb web web-deps serve-web test-web test-web-units clean

deps:
	@missing=$$(for p in $(DEPS) $(EXTRA_DEPS); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	cmake --preset $(call shq,$(PRESET))
	@[ -f $(call shq,$(BUILD)/CMakeCache.txt) ] || \
	  { echo "Makefile: preset $(PRESET) did not configure into $(BUILD)/: PRESET_DIRS and CMakePresets.json disagree"; exit 1; }

build: configure
	cmake --build --preset $(call shq,$(PRESET)) -j $(JOBS)

# The data the show plays from lands in $(BUILD)/run: the build makes it with assetgen and megadata.
data: build

# Without a display there is nothing to show the dialog and the show on: say so
# before building, and name the way to watch without a screen. Builds only the
# show and its data (with the tools that make it), not the tests.
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "There is no display to show the setup dialog and the show on."; \
	  echo "Watch it without a screen:     make video   (writes $(BUILD)/show.mp4, the whole show with its music)"; \
	  echo "or run it on a virtual one:    xvfb-run -a make run"; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory configure
	cmake --build --preset $(call shq,$(PRESET)) -j $(JOBS) --target show show_data
	cd $(call shq,$(BUILD)/run) && ../bin/show

# The whole show, 172 s at 60 frames a second, 640 x 480, with its music. Only
# the show's code, its data and the capturer are built.
video:
	@$(MAKE) --no-print-directory configure
	cmake --build --preset $(call shq,$(PRESET)) -j $(JOBS) --target capture show_data
	cd $(call shq,$(BUILD)/run) && ../bin/capture --fps 60 --to 172000 --size 640x480 --mp4 ../show.mp4

# The README's contact sheet, docs/contact_sheet.png, made anew from the pictures.
docs: configure
	cmake --build --preset $(call shq,$(PRESET)) -j $(JOBS) --target docs_contact_sheet

# The suite, then the whole suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer (the asan preset's folder, build-asan/), then the
# show's frames drawn through our GL layer over OpenGL ES 2 (build-gles/).
test: suite
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-gles

test-asan:
	@$(MAKE) --no-print-directory suite PRESET=asan

test-gles:
	@$(MAKE) --no-print-directory suite PRESET=gles

# The suite shares one virtual X server that never resets between clients;
# the end-to-end cases, which type into windows, each start a server of their own.
suite: build
	cd $(call shq,$(BUILD)) && $(call shq,$(CURDIR)/tests/support/own_display.sh) \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

# Benchmarks print figures; those that draw need a display, so they get a virtual one.
# The scenes' frame rate comes from capture: frame times per scene beside a plain quad.
bench: data
	@for b in $(call shq,$(BUILD))/bin/bench_*; do [ -x "$$b" ] && xvfb-run -a -s "-screen 0 1024x768x24" "$$b"; done; true
	cd $(call shq,$(BUILD)/run) && ../bin/capture --bench --size 640x480

# The scenes' frame times through Mesa's GL 1.1 and through our GL layer over
# OpenGL ES 2 (build-gles/), side by side at 640x480 and 1280x720.
bench-gles: data
	@$(MAKE) --no-print-directory build PRESET=gles
	./bench/gl_paths.sh $(call shq,$(BUILD)) $(call shq,$(call preset_dir,gles)) 640x480 1280x720

# Every libFuzzer target for SECONDS each, FUZZ_JOBS at a time (clang build in build-fuzz/).
SECONDS ?= 60
FUZZ_JOBS ?= 1
fuzz:
	$(MAKE) deps EXTRA_DEPS=clang
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target all_fuzz_targets
	./fuzz/run_all.sh $(call shq,$(call preset_dir,fuzz)) $(call shq,$(SECONDS)) $(call shq,$(FUZZ_JOBS))

# The show as a 32-bit Windows program, cross-built with mingw-w64 into
# build-win32/ (show.exe, megadata.exe, inspect.exe, and show-win32.zip with
# the data beside the show), and its tests under Wine. The data, and the
# Windows tests' fixtures, come from the Linux build. Wine needs the i386
# architecture, and Mesa's i386 GL for OpenGL; fonts-wine holds Wine's own
# fonts, which tests/support/wine_run.sh copies into the prefix so that the
# dialogs' faces do not depend on the machine's other fonts.
WINDOWS_DEPS = g++-mingw-w64-i686-posix wine wine32 fonts-wine \
               libgl1:i386 libglx0:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386 libjpeg62-turbo-dev

windows-deps:
	@dpkg --print-foreign-architectures | grep -qx i386 || $(SUDO) dpkg --add-architecture i386
	@$(MAKE) --no-print-directory deps EXTRA_DEPS="$(WINDOWS_DEPS)"

windows: windows-deps
	@$(MAKE) --no-print-directory configure
	cmake --build --preset $(call shq,$(PRESET)) -j $(JOBS) --target show_data windows_test_fixtures
	cmake --preset win32 -DSHOW_LINUX_BUILD=$(call shq,$(CURDIR)/$(BUILD))
	cmake --build --preset win32 -j $(JOBS)

test-windows: windows
	cd $(call shq,$(call preset_dir,win32)) && $(call shq,$(CURDIR)/tests/support/own_display.sh) $(call shq,$(CURDIR)/tests/support/wine_session.sh) \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

# The show in a web browser: WebAssembly and WebGL from a static folder,
# build-web/site/ (index.html, the script, the wasm and the data), built with
# Debian's emscripten. Its tests drive headless Chromium with selenium.
WEB_DEPS = emscripten chromium chromium-driver python3-selenium

web-deps:
	@$(MAKE) --no-print-directory deps EXTRA_DEPS="$(WEB_DEPS)"

# emcc's optimiser needs Debian's node modules, and node (not Debian's here)
# must leave fetch to emscripten's own code.
WEB_ENV = NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
WEB_SITE = $(call preset_dir,web)/site
# Debian's python, which has selenium (python3 on PATH may be another).
WEB_PYTHON = /usr/bin/python3

web: web-deps
	@$(MAKE) --no-print-directory configure
	cmake --build --preset $(call shq,$(PRESET)) -j $(JOBS) --target show_data
	$(WEB_ENV) cmake --preset web -DSHOW_LINUX_BUILD=$(call shq,$(CURDIR)/$(BUILD))
	$(WEB_ENV) cmake --build --preset web -j $(JOBS)

serve-web: web
	@echo "The show plays at http://127.0.0.1:8000/ (Ctrl-C stops the server)"
	cd $(call shq,$(WEB_SITE)) && $(WEB_PYTHON) -m http.server 8000 --bind 127.0.0.1

# The page in headless Chromium: setup form, show, frames against docs/frames,
# sound, Escape, and the messages for missing or damaged data.
test-web: web
	$(WEB_PYTHON) tests/web/web_test.py --site $(call shq,$(WEB_SITE)) --frames docs/frames

# The browser port's decoders and sound in node, without a browser: their
# contracts, and the Linux decoders' samples and pixels to match (which the
# Linux build makes for the Windows tests).
test-web-units: web
	cmake --build --preset $(call shq,$(PRESET)) -j $(JOBS) --target windows_test_fixtures
	$(WEB_ENV) cmake --build --preset web -j $(JOBS) --target web_units_test
	cd $(call shq,$(call preset_dir,web)) && $(WEB_ENV) ctest --output-on-failure -L web_units --timeout 600

# Installing from the build: the show with its data and launcher, its menu entry,
# icons, metainfo and manual pages, and the tools megadata, capture and inspect.
# `make install PREFIX=/usr/local DESTDIR=/tmp/stage`; `make uninstall` removes
# what the last `make install` from this build put there.
PREFIX  ?= /usr/local
DESTDIR ?=

# What the install rules take from the build: the programs, the data, the icons and the screenshot.
INSTALLED_TARGETS = show megadata capture inspect show_data dist_files

install: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target $(INSTALLED_TARGETS)
	DESTDIR=$(call shq,$(DESTDIR)) cmake --install $(call shq,$(BUILD)) --prefix $(call shq,$(PREFIX))
	destdir=$(call shq,$(DESTDIR)); while IFS= read -r file || [ -n "$$file" ]; do printf '%s%s\n' "$$destdir" "$$file"; done \
	  < $(call shq,$(BUILD)/install_manifest.txt) > $(call shq,$(BUILD)/installed_files.txt)

uninstall:
	@manifest=$(call shq,$(BUILD)/installed_files.txt); \
	if [ ! -f "$$manifest" ]; then echo "make uninstall: nothing was installed from $$manifest"; exit 1; fi; \
	while IFS= read -r file || [ -n "$$file" ]; do \
	  rm -f -- "$$file"; \
	  folder=$$(dirname -- "$$file"); \
	  case "$$folder" in */dirad-arezoz) rmdir -- "$$folder" 2>/dev/null || true ;; esac; \
	done < "$$manifest"; \
	rm -f -- "$$manifest"; echo "removed what $$manifest listed"

# The Debian package, build/deb/dirad-arezoz_VERSION_ARCH.deb, made with
# dpkg-buildpackage and debhelper from the build above. The packaging (debian/)
# is copied into build/deb/src and built there, so that dpkg-buildpackage's
# outputs, which it writes beside the source folder, land in build/deb.
DEB_DEPS = debhelper lintian bash-completion man-db
DEB_DIR  = $(BUILD)/deb

deb-deps:
	@$(MAKE) --no-print-directory deps EXTRA_DEPS="$(DEB_DEPS)"

deb: deb-deps
	@$(MAKE) --no-print-directory configure
	rm -rf $(call shq,$(DEB_DIR))
	mkdir -p $(call shq,$(DEB_DIR)/src)
	cp -R debian $(call shq,$(DEB_DIR)/src/)
	cd $(call shq,$(DEB_DIR)/src) && SHOW_BUILD_DIR=$(call shq,$(CURDIR)/$(BUILD)) dpkg-buildpackage -b --no-sign -j$(JOBS)

# Builds the package, runs lintian on it, installs it with dpkg, plays the installed
# show through its menu entry, tries the tools, man and completion, and removes it.
test-deb: deb
	$(SUDO) $(call shq,$(CURDIR)/tests/deb/package_test.sh) $(call shq,$(DEB_DIR))

clean:
	rm -rf $(sort $(foreach entry,$(PRESET_DIRS),$(lastword $(subst :, ,$(entry)))))
