# The two commands of the README, `make run` plays and `make test` builds and runs every test,
# `make package`, which builds the Debian package, and `make web` and `make serve`, the game in
# the browser.
BUILD         ?= build
BUILD_ASAN    ?= build-asan
BUILD_FUZZ    ?= build-fuzz
BUILD_PACKAGE ?= build-package
BUILD_WEB     ?= build-web
# emcc's own JavaScript needs the modules of Debian's nodejs, which it finds only through this.
NODE_MODULES  ?= /usr/share/nodejs
CHROMIUM      ?= $(shell command -v chromium 2>/dev/null)
JOBS          ?= $(shell nproc)
PREFIX        ?= /usr/local
# The game's files when it is played with `make run`: kept by `make clean`, ignored by git.
RUN_DIR       ?= run

.PHONY: run test build build-asan build-fuzz fuzz web serve web-test bench strength broker package \
        package-check install format format-check clean

# Only the game: the tests and benchmarks are not needed to play.
run:
	@scripts/bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target quorvinta
	$(BUILD)/src/app/quorvinta --data-dir="$(CURDIR)/$(RUN_DIR)" $(ARGS)

build:
	@scripts/bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan:
	@scripts/bootstrap
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_WERROR=ON >/dev/null
	cmake --build $(BUILD_ASAN) -j $(JOBS)

# The browser build: the page, its script and the program in $(BUILD_WEB).
web:
	@scripts/bootstrap --web
	NODE_PATH=$(NODE_MODULES) emcmake cmake -S . -B $(BUILD_WEB) -DCMAKE_BUILD_TYPE=Release \
	  -DQV_WERROR=ON >/dev/null
	NODE_PATH=$(NODE_MODULES) cmake --build $(BUILD_WEB) -j $(JOBS) --target quorvinta

# Serves the browser build on 127.0.0.1; the address it prints opens the game (PORT=0: any free).
# The broker of `make broker` runs beside it for remote play in the page (BROKER=0: none).
PORT ?= 0
BROKER ?= 1
serve: web
	scripts/serve-web $(if $(filter 1,$(BROKER)),--broker) $(BUILD_WEB) $(PORT)

# The game in headless Chromium against the headless runner (a part of `make test`). Only this
# needs the npm registry, for playwright-core.
web-test: build web
	@scripts/bootstrap --browser-tests
	@if [ -z "$(CHROMIUM)" ] || [ ! -d tests/web/node_modules/playwright-core ]; then \
	  echo "SKIPPED browser tests: chromium or playwright-core is missing (scripts/bootstrap installs both)"; \
	else cd tests/web && node browser_test.js --site ../../$(BUILD_WEB) \
	  --runner ../../$(BUILD)/src/app/quorvinta-headless \
	  --places ../../$(BUILD)/tests/web/resolve_places --plan ../../$(BUILD)/tests/web/remote_plan \
	  --chromium $(CHROMIUM); fi

# A plain release build, as a packager makes it: warnings are shown, not errors. The Debian
# build flags (hardening, the tree's path mapped away) come with QV_DEBIAN_PACKAGE; cpack gives
# every file the time of the last commit. Two clones of one commit give the same bytes.
package:
	@scripts/bootstrap
	cmake -S . -B $(BUILD_PACKAGE) -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF \
	  -DQV_DEBIAN_PACKAGE=ON >/dev/null
	cmake --build $(BUILD_PACKAGE) -j $(JOBS)
	cd $(BUILD_PACKAGE) && cpack
	@ls $(BUILD_PACKAGE)/*.deb

# Also builds the package again from clones of the last commit, without a network.
package-check: package
	JOBS=$(JOBS) scripts/check-package $(BUILD_PACKAGE)/*.deb

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The libFuzzer targets of tests/fuzz: a clang build of their own, with ASan and UBSan.
build-fuzz:
	@scripts/bootstrap
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQV_FUZZ=ON -DQV_WERROR=ON >/dev/null
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_targets

# Each target for a bounded time (FUZZ_SECONDS, FUZZ_PROGRAM_SECONDS), all at once.
fuzz: build-fuzz
	@echo "== fuzzing (libFuzzer, AddressSanitizer and UBSan)"
	scripts/fuzz $(BUILD_FUZZ)

test: build build-asan build-fuzz format-check
	@echo "== tests (optimised build)"
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@echo "== tests (AddressSanitizer and UBSan)"
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS)
	@echo "== the game in the browser"
	@$(MAKE) --no-print-directory web-test
	@echo "== the Debian package"
	@if command -v dpkg-deb >/dev/null && command -v cpack >/dev/null; then \
	  $(MAKE) --no-print-directory package-check; \
	else echo "no dpkg-deb here: the package is not built"; fi
	@echo "== fuzzing (libFuzzer, AddressSanitizer and UBSan)"
	scripts/fuzz $(BUILD_FUZZ)

# The engine's figures beside the array rules, written to docs/performance.md.
bench: build
	scripts/bench-report $(BUILD)

# The engine's strength matches (a quarter of an hour on seven cores), for docs/performance.md.
strength: build
	scripts/strength $(BUILD)

# A broker for trying remote play by hand: mosquitto with dist/mosquitto's configuration in the
# foreground, on loopback only (1883 for the game, 9001 for a browser's WebSocket); Ctrl+C ends it.
broker:
	@scripts/bootstrap
	mosquitto -c dist/mosquitto/quorvinta.conf

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

format-check:
	@scripts/check-source

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_PACKAGE) $(BUILD_WEB)
