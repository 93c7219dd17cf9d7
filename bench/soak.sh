#!/usr/bin/env bash
# A long run of the real program under Xvfb: the "four_corners" scene (its
# region covers the whole grid), automatic captures and a movie being
# recorded. Reports the steps done (from the capture names), the resident
# memory after the first minute and at the end, and the files written.
# Usage: bash bench/soak.sh [seconds=600] [movie seconds=30] [capture interval=2000]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
movie_seconds=${2:-30}
interval=${3:-2000}
build=${KELP_BUILD:-build}
[ -x "$build/kelp" ] || { echo "build the program first (bash run.sh or cmake --build build)"; exit 1; }
work=$(mktemp -d)
display=:$((200 + RANDOM % 500))
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A run-time folder of its own whose intro is the whole-grid scene.
cp "$build/kelp" "$work/"
cp -r "$build/datas" "$build/imagesbmp" "$work/"
for n in 1 2 3 4 5; do cp "$work/datas/saves/four_corners.sv$n" "$work/datas/saves/intro.sv$n"; done
mkdir -p "$work/out"

Xvfb "$display" -screen 0 1280x819x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
(cd "$work/out" && exec "$work/kelp") &
pid=$!
for _ in $(seq 1 100); do xdotool search --name "^KELP" >/dev/null 2>&1 && break; sleep 0.1; done
wid=$(xdotool search --name "^KELP" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window up on $display"
click() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.5; xdotool click 1; sleep 0.5; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$pid/status"; }

sleep 2
click 640 400                    # into the view: the about picture goes away
click 1156 36                    # "Auto-Captures"
xdotool type --delay 50 "$interval"
xdotool key Return
sleep 0.5
click 1180 36                    # "Begin a movie"
xdotool mousemove $((X + 640)) $((Y + 790))
start=$(date +%s)
sleep "$movie_seconds"
click 1204 36                    # "Stop the movie"
xdotool mousemove $((X + 640)) $((Y + 790))
movie_bytes=$( (du -cb "$work"/out/*.avi 2>/dev/null || true) | tail -n 1 | cut -f1)
movies=$( (ls "$work"/out/*.avi 2>/dev/null || true) | wc -l)
echo "movie stopped after $movie_seconds s: $movies file(s)"
frames=0
for f in "$work"/out/*.avi; do
  [ -f "$f" ] || continue
  n=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$f" 2>/dev/null || echo 0)
  frames=$((frames + ${n:-0}))
done
rm -f "$work"/out/*.avi         # keep the disk for the captures
now=$(date +%s)
[ $((now - start)) -lt 60 ] && sleep $((60 - (now - start)))
rss_minute=$(rss)
echo "resident memory after the first minute: $rss_minute kB"
while [ $(($(date +%s) - start)) -lt "$seconds" ]; do
  sleep 10
  # Keep the newest capture only, to spare the disk; the names keep the count.
  (ls "$work"/out/c*.BMP 2>/dev/null || true) | sort -V | head -n -1 | while read -r f; do
    basename "$f" >> "$work/captures.txt"
    rm -f "$f"
  done
done
rss_end=$(rss)
touch "$work/captures.txt"
(ls "$work"/out/c*.BMP 2>/dev/null || true) | xargs -r -n 1 basename >> "$work/captures.txt"
captures=$(sort -u "$work/captures.txt" | wc -l)
last=$(sort -u "$work/captures.txt" | sed 's/^c\([0-9]*\).*/\1/' | sort -n | tail -n 1)
xdotool mousemove $((X + 640)) $((Y + 400))
sleep 0.3
xdotool key Escape
wait "$pid" || true
pid=""
echo "soak: $seconds s, capture interval $interval steps"
echo "steps done: at least ${last:-0} (the last capture's step)"
echo "captures written: $captures"
echo "movie: $movies file(s), $frames frames, $movie_bytes bytes in $movie_seconds s"
echo "resident memory: ${rss_minute} kB after the first minute, ${rss_end} kB at the end"
