#!/usr/bin/env bash
# The probe heard, as a user would hear it. kelp-run's WAVE file, read by
# Python's wave module, holds the source's tone at the audio rate over its
# wavelength; then the real window, with SDL's disk sound driver standing in
# for a sound card: New project, a point source, the observer on it, L, and
# the samples the device played carry the same tone; a second L stops them.
# Run as: xvfb-run -a -s "-screen 0 1280x819x24" bash sound.sh path/to/kelp path/to/kelp-run
set -euo pipefail
kelp="$1"
run="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT
. "$(dirname "$0")/common.sh"

# The tone of 16-bit mono or interleaved samples: prints its frequency in Hz
# and whether it lies within two bins of the expected one.
tone() {
  "$e2e_python" - "$@" <<'PY'
import sys, wave
import numpy as np
kind, path, expected = sys.argv[1], sys.argv[2], float(sys.argv[3])
if kind == "wav":
    w = wave.open(path)
    rate, channels = w.getframerate(), w.getnchannels()
    data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, channels)[:, 0]
else:
    rate = int(sys.argv[4])
    data = np.fromfile(path, dtype="<i2")
data = data[-8192:].astype(float)
if np.abs(data).max() < 1000:
    print("silence"); sys.exit(1)
spectrum = np.abs(np.fft.rfft((data - data.mean()) * np.hanning(len(data))))
hz = (np.argmax(spectrum[1:]) + 1) * rate / len(data)
print("%.1f Hz" % hz)
sys.exit(0 if abs(hz - expected) <= 2 * rate / len(data) else 1)
PY
}

# -- kelp-run: wavelength 32 at 8000 frames a second is 250 Hz.
"$run" waveguide --steps 1200 --set 3.Wavelength=32 --probe -1380,0 --probe-wav w.wav --threads 2 --quiet \
  --out "$work" >"$work/run.out"
heard=$(tone wav "$work/w.wav" 250) || fail "the WAVE file's tone is $heard, not 250 Hz"
echo "kelp-run: the WAVE file sounds at $heard"

# -- The window, its sound going to a file.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw" KELP_AUDIO_RATE=8000
start_kelp "$kelp"
move 640 400
xdotool click 1  # the about picture goes
passes
click_at() { move "$1" "$2"; xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; passes 2; }
click_at 28 36    # New project
click_at 580 36   # a point source, wavelength 32, at the view's centre
click_at 988 36   # the observer, on the same cell
move 640 400
passes
xdotool key l
sounding() { [ -s "$work/played.raw" ] && tone raw "$work/played.raw" 250 8000 >/dev/null; }
wait_for "a 250 Hz tone from the sound device" sounding
shot listening
echo "window: the device plays $(tone raw "$work/played.raw" 250 8000)"
xdotool key l
passes
size=$(stat -c %s "$work/played.raw")
passes 3
[ "$(stat -c %s "$work/played.raw")" -eq "$size" ] || fail "the sound went on after the second L"
xdotool key Escape
wait_exit_code
[ "$code" -eq 0 ] || fail "exit code $code after Esc"
echo "sound: the WAVE file and the window's device both carry the source's tone"
