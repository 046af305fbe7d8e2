# The two commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# Where `make install` puts the game: PREFIX/bin/lajur, PREFIX/share/lajur, a
# desktop entry and icons (a prefix of your own needs no root: ~/.local).
PREFIX ?= /usr/local

.PHONY: play play-build install test build build-asan deps test-deps portable includes format bench web serve figures fuzz fuzz-check clean

# What playing needs, and nothing of the web's or the tests'.
deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

# The game alone (no tests, no benchmarks) in build-play.
play-build: deps
	@cmake --preset play >/dev/null
	@cmake --build --preset play -j $(JOBS)

play: play-build
	@scripts/play

install: play-build
	@cmake --install build-play --prefix $(PREFIX)

# The game, the tests and the benchmarks in build (and build-asan).
build: test-deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

build-asan: test-deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

# The build compiles every header on its own too (scripts/header_check.cmake).
test: test-deps includes format build build-asan portable web fuzz-check
	@ctest --preset default -j $(JOBS)
	@ctest --preset asan -j $(JOBS)
	@tests/web/run

# Every fuzz target on its seeds and a fixed number of runs from a fixed seed.
fuzz-check: test-deps
	@JOBS=$(JOBS) scripts/fuzz --check

# Every fuzz target for FUZZ_SECONDS, all at once: make fuzz FUZZ_SECONDS=600
fuzz: test-deps
	@JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz

# The web front end, built with Debian's emscripten into build/web/site.
web: build
	@scripts/build-web

# Serves the web front end: on 127.0.0.1:8080 for a browser on this machine,
# or with HOST=name over HTTPS to the whole network (see the README).
serve: web
	@scripts/serve-web $(if $(HOST),--host $(HOST))

# Which folder may include which: scripts/layers.txt.
includes: test-deps
	@scripts/check-includes

# Every C++ file laid out as .clang-format says, by clang-format 14.
format: test-deps
	@scripts/check-format

# The folders the web build shares must compile with Debian's em++.
portable: test-deps
	@scripts/check-portable

bench: test-deps build
	@scripts/bench

# Loudness, low end and chart shape of the nine songs, one row a song.
figures: test-deps build
	@build/assetgen/music/lajur_song_figures

clean:
	rm -rf build build-asan build-fuzz build-play
