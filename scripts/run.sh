#!/usr/bin/env bash
# `make run`: starts the local chat server on a free loopback port and the
# client against it. Without a display the bot runs headless.
set -euo pipefail
build=${1:-build}
server="$build/chat-server"
program="$build/velmochat"

fifo=$(mktemp -u); mkfifo "$fifo"
"$server" --port 0 >"$fifo" &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r port <"$fifo"
# Keep draining the server's output so it never blocks on a full pipe.
cat "$fifo" >/dev/null &
echo "Local chat server on 127.0.0.1:$port"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$program" --server "127.0.0.1:$port" "${@:2}"
else
  echo "No display: running the bot headless (Ctrl+C stops it)."
  "$program" --headless --server "127.0.0.1:$port" "${@:2}"
fi
