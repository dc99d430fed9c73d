# The two commands of the README: `make run` plays, `make test` builds and runs every test.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)

.PHONY: run test build build-asan format format-check clean

run: build
	cd $(BUILD) && ./src/app/quorvinta

build:
	@scripts/bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan:
	@scripts/bootstrap
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON >/dev/null
	cmake --build $(BUILD_ASAN) -j $(JOBS)

test: build build-asan format-check
	@echo "== tests (optimised build)"
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@echo "== tests (AddressSanitizer and UBSan)"
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS)

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

format-check:
	@scripts/check-source

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
