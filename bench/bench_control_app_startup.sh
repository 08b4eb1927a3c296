#!/usr/bin/env bash
# Start-up time of control_app (process start to the control window mapped)
# and its resident memory when idle and during a run, on a private Xvfb.
# Usage: bench/bench_control_app_startup.sh [build-dir] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
app="$build/src/ui/control_app"
[[ -x "$app" ]] || { echo "build control_app first: $app" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=":$((300 + $$ % 300))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
cp -r "$root/resources/." "$work/"
cd "$work"

rss_mb() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }

for round in $(seq "$rounds"); do
  start=$(date +%s%N)
  "$app" >"$work/app.log" 2>&1 &
  app_pid=$!
  while ! window=$(xdotool search --onlyvisible --name "^Tenvik电脑$" 2>/dev/null | head -1) || [[ -z "$window" ]]; do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; exit 1; }
    sleep 0.005
  done
  shown=$(date +%s%N)
  echo "round $round: start-up $(( (shown - start) / 1000000 )) ms"
  if [[ $round -eq $rounds ]]; then
    sleep 1
    echo "resident memory idle: $(rss_mb "$app_pid") MB"
    # A run: key and task typed into the real widgets, start pressed. With no
    # model service reachable the run goes through its steps without replies.
    xdotool mousemove --window "$window" 200 95 click 1 type --delay 1 "sk-bench"
    xdotool mousemove --window "$window" 200 180 click 1 type --delay 1 "bench"
    xdotool mousemove --window "$window" 130 285 click 1
    peak=0
    for _ in $(seq 20); do
      sleep 0.1
      now=$(rss_mb "$app_pid")
      peak=$(awk -v a="$peak" -v b="$now" 'BEGIN { print (b > a) ? b : a }')
    done
    echo "resident memory during a run (peak of 2 s): $peak MB"
  fi
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
  app_pid=""
done
