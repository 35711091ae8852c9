# The two entry points of the README: `make run` and `make test`. Both install what is missing first.
# `make fuzz` installs clang-16, builds every fuzz target and runs each FUZZ_SECONDS.
# Warnings are errors in the test build under CI; the optimised build for running keeps them as
# warnings, since the optimiser's own string-overflow guesses differ between compiler versions.
JOBS ?= $(shell nproc)
RUN_DIR ?= build
TEST_DIR ?= build-test
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 3
ifeq ($(CI),true)
WERROR := ON
else
WERROR := OFF
endif

.PHONY: setup run test build build-test fuzz clean

setup:
	@tools/setup

build: setup
	@cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNRV_TESTS=OFF -DNRV_BENCHMARKS=OFF >/dev/null
	@cmake --build $(RUN_DIR) --target norvane -j $(JOBS)

run: build
	@$(RUN_DIR)/app/norvane

build-test: setup
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNRV_SANITIZE=ON -DNRV_WERROR=$(WERROR) >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	@cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

fuzz:
	@tools/setup --fuzz
	@JOBS=$(JOBS) tools/fuzz/build.sh $(FUZZ_DIR)
	@tools/fuzz/run-all.sh $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_DIR)

clean:
	rm -rf $(RUN_DIR) $(TEST_DIR) $(FUZZ_DIR)
