#!/usr/bin/env bash
# What the Linux programs cost to start and keep, on a private Xvfb:
#  - the shared libraries each program links (ldd) and control_app and a bare
#    Qt window have loaded once shown (/proc/PID/maps), and those control_app
#    loads beyond the bare window;
#  - start-up time (process start to its window mapped) of control_app and of
#    a bare Qt window (bench_bare_qt_window), in alternating rounds, with the
#    medians and their ratio;
#  - control_app's resident memory when idle and during a run;
#  - the compile time of the image codec that replaced OpenCV's.
# Usage: bench/bench_control_app_startup.sh [build-dir] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-9}
app="$build/src/ui/control_app"
bare="$build/bench/bench_bare_qt_window"
for program in "$app" "$bare"; do
  [[ -x "$program" ]] || { echo "build it first: $program" >&2; exit 1; }
done
bare_title="Tenvik bare Qt window"

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "shared libraries linked (ldd):"
while read -r program _; do
  [[ -z "$program" || "$program" == \#* ]] && continue
  binary=$(find "$build/src" -type f -name "$program" -perm -u+x | head -n 1)
  [[ -n "$binary" ]] && printf '  %-22s %3d\n' "$program" "$(ldd "$binary" | wc -l)"
done <"$root/packaging/programs"
printf '  %-22s %3d\n' "bare Qt window" "$(ldd "$bare" | wc -l)"

display=":$((300 + $$ % 300))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
cp -r "$root/resources/." "$work/"
cd "$work"

rss_mb() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
# The shared libraries a process has mapped, one path a line.
loaded_libraries() { grep -oE '/[^ ]+\.so[.0-9]*$' "/proc/$1/maps" | sort -u; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Starts a program, waits until its window titled $2 is mapped and prints the
# milliseconds that took; the program is left running as app_pid, its window as window.
start_shown() {
  local title=$1
  shift
  local start shown
  start=$(date +%s%N)
  "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
  while ! window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1) || [[ -z "$window" ]]; do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; exit 1; }
    sleep 0.005
  done
  shown=$(date +%s%N)
  startup_ms=$(( (shown - start) / 1000000 ))
}

stop_app() {
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

app_times=() bare_times=()
for round in $(seq "$rounds"); do
  # Alternating which goes first spreads the machine's other load over both.
  for which in $( ((round % 2)) && echo "app bare" || echo "bare app"); do
    if [[ $which == app ]]; then
      start_shown "Tenvik电脑" "$app"
      app_times+=("$startup_ms")
    else
      start_shown "$bare_title" "$bare" "$bare_title"
      bare_times+=("$startup_ms")
    fi
    if [[ $round -eq $rounds ]]; then
      sleep 1
      if [[ $which == bare ]]; then
        bare_rss=$(rss_mb "$app_pid")
        loaded_libraries "$app_pid" >"$work/bare.loaded"
      else
        app_rss=$(rss_mb "$app_pid")
        loaded_libraries "$app_pid" >"$work/app.loaded"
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
      fi
    fi
    stop_app
  done
  echo "round $round: control_app ${app_times[-1]} ms, bare Qt window ${bare_times[-1]} ms"
done
app_median=$(printf '%s\n' "${app_times[@]}" | median)
bare_median=$(printf '%s\n' "${bare_times[@]}" | median)
echo "start-up median of $rounds rounds: control_app $app_median ms, bare Qt window $bare_median ms," \
  "ratio $(awk -v a="$app_median" -v b="$bare_median" 'BEGIN { printf "%.2f", a / b }') (goal at most 1.15)"
echo "shared libraries loaded once shown: control_app $(wc -l <"$work/app.loaded"), bare Qt window $(wc -l <"$work/bare.loaded")"
echo "loaded by control_app and not by the bare Qt window:"
comm -23 "$work/app.loaded" "$work/bare.loaded" | xargs -rn1 basename | sed 's/^/  /'
echo "resident memory idle: control_app $app_rss MB (goal under 60), bare Qt window $bare_rss MB"
echo "resident memory of control_app during a run (peak of 2 s): $peak MB"

# What a fresh build spends on the image codec: its sources compiled from
# scratch, without the compiler cache, as the Release build compiles them.
# OpenCV's headers are those of the build's static OpenCV prefix.
opencv_include="$(sed -n 's/^OpenCV_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")/../../../include/opencv4"
codec_sources=(image_codec.cpp png_codec.cpp exif_orientation.cpp)
[[ -f "$root/src/screen/jpeg/jpeg_codec.cpp" ]] && codec_sources+=(jpeg/jpeg_codec.cpp)
start=$(date +%s%N)
for source in "${codec_sources[@]}"; do
  g++ -std=c++20 -O3 -DNDEBUG -DTENVIK_JPEG -I"$root/src" -isystem "$opencv_include" \
    -c "$root/src/screen/$source" -o "$work/codec.o"
done
echo "compile time of the image codec (${#codec_sources[@]} files, one core):" \
  "$(awk -v ns=$(( $(date +%s%N) - start )) 'BEGIN { printf "%.1f", ns / 1e9 }') s"
