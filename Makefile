# The two commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: play test build build-asan deps portable bench clean

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

build-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

play: build
	@scripts/play

test: build build-asan portable
	@ctest --preset default -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

# The folders the web build shares must compile with Debian's em++.
portable: deps
	@scripts/check-portable

bench: build
	@scripts/bench

clean:
	rm -rf build build-asan
