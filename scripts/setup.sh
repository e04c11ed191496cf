#!/usr/bin/env bash
# Installs what Velmora needs on Debian, and only what is missing, in two
# sets: "play" (building and playing the game) and "test" (the play set and
# what the tests, the sanitizers and the fuzzers add).
#
#   scripts/setup.sh play|test      install the set (as root), or say what to
#                                   install (otherwise)
#   scripts/setup.sh --print play|test
#                                   print the set's own packages, one a line,
#                                   installing nothing ("test" prints only
#                                   what it adds to "play")
set -euo pipefail

# Compiler, CMake, pkg-config; SDL2, libpng, zlib, libvorbis (with
# vorbisfile and vorbisenc) and libogg; the GL libraries and the Mesa
# drivers; ALSA's headers (the game silences ALSA's own error lines) and
# Xlib's (the game notices a lost display itself).
play=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libvorbis-dev libogg-dev
  libgl1-mesa-dev libgl1-mesa-dri
  libasound2-dev libx11-dev
)
# GoogleTest; clang with libFuzzer and its sanitizer runtimes (scripts/fuzz.sh);
# Xvfb, xdotool, ImageMagick's `import` and xwininfo for the real-window
# tests; the XFixes headers the end-to-end harness uses and the core fonts
# SDL's message box draws with.
test=(
  libgtest-dev
  clang libclang-rt-dev
  xvfb xdotool imagemagick x11-utils
  libxfixes-dev xfonts-base
)

usage() {
  echo "usage: $0 [--print] play|test" >&2
  exit 2
}

print=0
if [ "${1:-}" = --print ]; then
  print=1
  shift
fi
case "${1:-}" in
  play) packages=("${play[@]}"); own=("${play[@]}") ;;
  test) packages=("${play[@]}" "${test[@]}"); own=("${test[@]}") ;;
  *) usage ;;
esac

if [ $print -eq 1 ]; then
  printf '%s\n' "${own[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Velmora needs these Debian packages, which are not installed. Run:" >&2
  echo "  sudo apt-get update" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
