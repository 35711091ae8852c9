# The two entry points of the README: `make run` and `make test`. Both install what is missing first.
# `make fuzz` installs clang-16, builds every fuzz target and runs each FUZZ_SECONDS.
# Warnings are errors in the test build under CI; the optimised build for running keeps them as
# warnings, since the optimiser's own string-overflow guesses differ between compiler versions.
JOBS ?= $(shell nproc)
RUN_DIR ?= build
TEST_DIR ?= build-test
TSAN_DIR ?= build-tsan
# The suites whose code runs threads of its own: the scheduler, the network, drawing, and what they stand on.
TSAN_SUITES := platform_base_tests platform_runloop_tests platform_foundation_tests platform_graphics_tests platform_net_tests
TSAN_REPEAT ?= 3
empty :=
space := $(empty) $(empty)
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 3
ifeq ($(CI),true)
WERROR := ON
else
WERROR := OFF
endif

.PHONY: setup run run-tsan test test-tsan build build-test fuzz clean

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

# The thread suites under ThreadSanitizer, each run TSAN_REPEAT times in a shuffled order.
test-tsan: setup
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNRV_SANITIZE=thread -DNRV_WERROR=$(WERROR) \
		-DNRV_BENCHMARKS=OFF >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_SUITES)
	@cd $(TSAN_DIR) && GTEST_SHUFFLE=1 ctest --output-on-failure -j $(JOBS) --timeout 600 \
		--repeat until-fail:$(TSAN_REPEAT) -R '^($(subst $(space),|,$(TSAN_SUITES))):'

# The whole program under ThreadSanitizer, run once on a fresh home: any report (a data race or a
# lock-order inversion) fails it. The run's screenshots and logs stay in $(TSAN_DIR)/run. The build
# draws its artwork with an instrumented tool, which reads the same suppressions.
run-tsan: setup
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNRV_SANITIZE=thread -DNRV_WERROR=$(WERROR) \
		-DNRV_BENCHMARKS=OFF >/dev/null
	@TSAN_OPTIONS="suppressions=$(CURDIR)/tools/tsan-suppressions.txt" cmake --build $(TSAN_DIR) -j $(JOBS) --target norvane
	@rm -rf $(TSAN_DIR)/run && home=$$(mktemp -d) && \
		TSAN_OPTIONS="halt_on_error=0 exitcode=66 detect_deadlocks=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tools/tsan-suppressions.txt" \
		$(TSAN_DIR)/app/norvane --home "$$home" --output $(TSAN_DIR)/run; status=$$?; rm -rf "$$home"; \
		if [ $$status -ne 0 ]; then echo "run-tsan: the run ended with $$status (66: ThreadSanitizer reported)"; exit 1; fi

fuzz:
	@tools/setup --fuzz
	@JOBS=$(JOBS) tools/fuzz/build.sh $(FUZZ_DIR)
	@tools/fuzz/run-all.sh $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_DIR)

clean:
	rm -rf $(RUN_DIR) $(TEST_DIR) $(TSAN_DIR) $(FUZZ_DIR)
