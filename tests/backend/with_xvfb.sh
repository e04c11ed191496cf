#!/usr/bin/env bash
# Runs a command under an Xvfb of its own, on a display number the server
# picks itself (so parallel runs never collide), and stops the server after.
# -noreset: by default the server resets whenever its last client leaves and
# drops connections that arrive meanwhile.
# XVFB_SCREEN: the screen's size and depth (default 1024x768x24).
set -u
ready=$(mktemp)
Xvfb -displayfd 3 -noreset -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$ready" 2>/dev/null &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -f "$ready"
}
trap cleanup EXIT
for _ in $(seq 1 200); do
  [ -s "$ready" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if ! [ -s "$ready" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$ready")"
export SDL_VIDEODRIVER=x11
unset WAYLAND_DISPLAY
"$@"
