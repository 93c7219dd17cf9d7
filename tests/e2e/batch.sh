#!/usr/bin/env bash
# Runs the real batch runner as a user would from a shell: a run stopped
# with Ctrl+C (SIGINT) leaves a complete movie that ffprobe reads and a CSV
# with one row per frame; a run killed (kill -9) leaves nothing under its
# outputs' names, and the next run of them removes what it left; then a
# sweep of three wavelengths run by GNU parallel leaves three CSVs whose
# periods follow the values.
# Run as: bash batch.sh path/to/kelp-run
set -euo pipefail
run="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT
python=/usr/bin/python3
. "$(dirname "$0")/common.sh"

# -- An interrupted run (1000 steps: the room a whole movie needs is checked
# first). four_corners sweeps the whole grid every step, so
# the run is slow enough to be stopped in the middle.
"$run" four_corners --steps 1000 --threads 2 --quiet --movie m.avi --probe 0,0 --probe-out p.csv \
  --out "$work/stopped" >"$work/stopped.out" 2>"$work/stopped.err" &
pid=$!
frame=$((2764800 + 8))
# The movie grows under its temporary name, m.avi.PID.tmp, until it is complete.
three_frames() { [ "$(stat -c %s "$1"/m.avi.*.tmp 2>/dev/null || echo 0)" -gt $((2056 + 3 * frame)) ]; }
wait_for "a movie of three frames" three_frames "$work/stopped"
kill -INT "$pid"
wait_exit_code
[ "$code" -eq 130 ] || { echo "FAIL: exit status $code after SIGINT"; cat "$work/stopped.err"; exit 1; }
grep -q "stopped by signal 2 at step" "$work/stopped.out" || { echo "FAIL: final line: $(cat "$work/stopped.out")"; exit 1; }
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,width,height \
  -of csv=p=0 "$work/stopped/m.avi")
rows=$(($(grep -vc '^#' "$work/stopped/p.csv") - 1))  # the header and the comment line that names the run
[ "$frames" = "1280,720,$rows" ] || { echo "FAIL: ffprobe says $frames, the CSV has $rows rows"; exit 1; }
[ "$rows" -ge 3 ] || { echo "FAIL: only $rows steps before the stop"; exit 1; }
leftover=$(find "$work/stopped" -name '*.tmp')
[ -z "$leftover" ] || { echo "FAIL: temporary files left: $leftover"; exit 1; }
echo "stopped run: $rows steps, a movie of $rows frames"

# -- A killed run: nothing incomplete under the outputs' names; the next
# run into the folder removes the temporaries the killed one left.
"$run" four_corners --steps 1000 --threads 2 --quiet --movie m.avi --probe 0,0 --probe-out p.csv \
  --out "$work/killed" >/dev/null 2>"$work/killed.err" &
pid=$!
wait_for "a movie of three frames" three_frames "$work/killed"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=
[ ! -e "$work/killed/m.avi" ] && [ ! -e "$work/killed/p.csv" ] || { echo "FAIL: a killed run left outputs"; ls -l "$work/killed"; exit 1; }
"$run" waveguide --steps 2 --threads 2 --quiet --movie m.avi --probe 0,0 --probe-out p.csv --out "$work/killed" >/dev/null
left=$(cd "$work/killed" && ls)
[ "$left" = "$(printf 'm.avi\np.csv\nrun.json')" ] || { echo "FAIL: after the next run the folder holds: $left"; exit 1; }
echo "killed run: nothing left under the outputs' names, its temporaries gone at the next run"

# -- A sweep of the waveguide's source wavelength, one run after another
# here to keep one grid in memory; -j 3 would run them side by side.
parallel -j 1 "$run" waveguide --steps 400 --set 3.Wavelength={} --probe -1380,0 --probe-out p.csv \
  --out "$work/sweep/{}" --threads 2 --quiet ::: 20 28 36 >"$work/sweep.out"
[ "$(grep -c "400 steps" "$work/sweep.out")" -eq 3 ] || { echo "FAIL: sweep said: $(cat "$work/sweep.out")"; exit 1; }
for wavelength in 20 28 36; do
  period=$("$python" - "$work/sweep/$wavelength/p.csv" <<'PY'
import numpy, sys
rows = numpy.loadtxt(sys.argv[1], delimiter=",", skiprows=1)  # skips the comment line too
ups = []
for a, b in zip(rows, rows[1:]):
    va, vb = a[2], b[2]
    if a[0] >= 200 and va < 0 <= vb:
        ups.append(a[1] + va / (va - vb))
print("%.2f" % ((ups[-1] - ups[0]) / (len(ups) - 1)))
PY
)
  "$python" -c "import sys; sys.exit(0 if abs($period - $wavelength) < 0.1 else 1)" ||
    { echo "FAIL: wavelength $wavelength gives a period of $period"; exit 1; }
  echo "sweep: wavelength $wavelength, period $period"
done
echo "batch: stopped run and sweep fine"
