# The two everyday commands: `make run` and `make test`.
BUILD ?= build
# The build `make install` installs from: release flags, no tests.
RELEASE_BUILD ?= build-release
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
# The publishing tests: the only code that runs on threads of its own.
PUBLISH_TESTS = test_ftp_connection test_transfer_manager test_web_client test_ftp_sync test_publish_windows test_testing_server_command
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test test-desktop test-asan test-tsan screenshots bench fuzz clean install uninstall

all: build

setup:
	@scripts/setup

$(BUILD)/build.ninja: | setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: setup configure
	cmake --build $(BUILD)

run: build
	scripts/run-headless $(BUILD)/bin/quorvane $(RUN_ARGS)

# Every test, then the gui tests again on an X desktop with a window manager.
test: build
	scripts/run-tests $(BUILD)
	scripts/run-desktop-tests $(BUILD)

test-desktop: build
	scripts/run-desktop-tests $(BUILD)

# Pictures of the main windows and dialogs, taken by the GUI tests.
screenshots: build
	mkdir -p $(BUILD)/screenshots
	QUORVANE_SCREENSHOT_DIR=$(abspath $(BUILD))/screenshots scripts/run-tests $(BUILD) -L 'gui|integration'

# `make install` puts the studio under /usr/local (PREFIX=/usr for another
# prefix; DESTDIR=/some/stage to stage it); `make uninstall` removes exactly
# what the last install listed in $(RELEASE_BUILD)/install_manifest.txt. It
# installs no Debian packages and builds only what it installs, in a release
# build of its own.
install:
	test -f $(RELEASE_BUILD)/build.ninja || \
	  cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD) --target installable
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

uninstall:
	DESTDIR="$(DESTDIR)" cmake --build $(RELEASE_BUILD) --target uninstall

test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  sh -c "scripts/run-tests $(ASAN_BUILD) -L 'unit|gui' && scripts/run-desktop-tests $(ASAN_BUILD)"

test-tsan: setup
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_TSAN=ON $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) --target $(PUBLISH_TESTS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$(CURDIR)/scripts/tsan.supp" \
	  scripts/run-tests $(TSAN_BUILD) -R '^($(subst $() ,|,$(PUBLISH_TESTS)))$$'

bench: build
	scripts/run-bench $(BUILD)

fuzz: setup
	scripts/run-fuzz

clean:
	rm -rf $(BUILD) $(RELEASE_BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-fuzz
