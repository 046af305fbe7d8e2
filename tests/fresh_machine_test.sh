#!/usr/bin/env bash
# The checks of a fresh machine, run by ctest:
#   fresh_machine_test.sh packages          `make play` installs none of the web's or the tests' tools
#   fresh_machine_test.sh install BUILD     `cmake --install` into a temporary prefix, and the installed
#                                           game, started from another folder, plays a song to its result room
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() { echo "fresh_machine_test: $*" >&2; exit 1; }

packages() {
  local play all p
  play=$("$root/scripts/install-deps" --list)
  all=$("$root/scripts/install-deps" --list --test)
  echo "make play installs:"; printf '  %s\n' $play
  for p in emscripten nodejs npm chromium fonttools python3 libgtest-dev libgmock-dev libbenchmark-dev \
           xvfb ffmpeg sox python3-mido clang-format-14 clang-14 libclang-rt-14-dev fretsonfire-songs-sectoid \
           fretsonfire-songs-muldjord; do
    grep -qx "$p" <<<"$play" && fail "make play installs $p, a tool of the web build or the tests"
    grep -qx "$p" <<<"$all" || fail "the test set lacks $p"
  done
  for p in libsdl2-dev libsdl2-mixer-dev fonts-dejavu-core librsvg2-bin; do
    grep -qx "$p" <<<"$play" || fail "make play does not install $p, which the game needs"
  done
}

install() {
  local build=${1:?the build folder} prefix elsewhere out entry
  prefix=$(mktemp -d)
  elsewhere=$(mktemp -d)
  trap "rm -rf '$prefix' '$elsewhere'" EXIT
  cmake --install "$build" --prefix "$prefix" >/dev/null
  for f in bin/lajur share/lajur/art/sprites.ini share/lajur/art/fonts.ini share/lajur/charts/garuda_pancasila.ini \
           share/applications/lajur.desktop share/icons/hicolor/256x256/apps/lajur.png \
           share/icons/hicolor/scalable/apps/lajur.svg share/lajur/icons/lajur-128.png; do
    [ -e "$prefix/$f" ] || fail "cmake --install left out $f"
  done
  entry="$prefix/share/applications/lajur.desktop"
  grep -qx "Exec=$prefix/bin/lajur" "$entry" || fail "the desktop entry does not start the installed game: $(grep Exec "$entry")"
  grep -qx "Icon=lajur" "$entry" || fail "the desktop entry names no icon"
  # The installed game plays from the assets beside it: its own Garuda
  # Pancasila is made one green note and the end marker, reached in room
  # frames 380 and 420.
  printf '[instance_0]\nname=obj_green\nX=184\nY=100\n\n[instance_1]\nname=obj_pindah_room\nX=264\nY=112\n' \
    > "$prefix/share/lajur/charts/garuda_pancasila.ini"
  cd "$elsewhere"
  out=$(env -u LAJUR_ASSETS "$prefix/bin/lajur" --headless --room room_garuda --autoplay --frames 430 --dump 429 \
        --data-dir "$elsewhere/data")
  grep -q '"room":"berakhir_garuda"' <<<"$out" || fail "the installed game did not reach the result room: ${out:0:200}"
  grep -q '"global.scorepancasila":70,' <<<"$out" || fail "the installed game did not play its own chart: ${out:0:400}"
  echo "the installed game played its song to berakhir_garuda from $elsewhere"
}

case "${1:-}" in
  packages) packages ;;
  install) shift; install "$@" ;;
  *) echo "usage: fresh_machine_test.sh packages | install BUILD" >&2; exit 2 ;;
esac
