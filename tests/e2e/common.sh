# Shared by the end-to-end scripts: starts the program and waits for its
# window, takes and reads screenshots, and waits for what the next step needs
# (a pixel, a region that changes, the step counter moving, the program
# ending) instead of sleeping a fixed time, so a slow, loaded machine only
# makes the run longer. Sourced after `set -euo pipefail`, with work set to
# a scratch folder.

e2e_wait=${E2E_WAIT:-30}       # seconds any one wait may take before the test fails
e2e_exit_wait=${E2E_EXIT_WAIT:-90}  # seconds leaving may take (it writes the autosave)
e2e_python=/usr/bin/python3

# Fails the test with a message, unless the script brought its own fail.
declare -F fail >/dev/null || fail() { echo "FAIL: $*"; exit 1; }

# Runs "$@" every 0.2 s until it succeeds; returns 1 if it never did within e2e_wait seconds.
poll() {
  local end=$((SECONDS + e2e_wait))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# Waits until "$@" succeeds, or fails saying that $1 did not appear.
wait_for() {
  local what="$1"
  shift
  poll "$@" || fail "$what did not appear within $e2e_wait s"
}

# Sets wid to the program's window, if there is one.
find_window() {
  wid=$(xdotool search --name "^KELP 3.4 10000x7000$" 2>/dev/null | head -n 1 || true)
  [ -n "$wid" ]
}

# Starts "$1" in the background and sets pid, wid (the window) and X, Y (its place on the screen), or fails.
start_kelp() {
  "$1" &
  pid=$!
  wid=""
  wait_for "a window titled KELP 3.4 10000x7000" find_window
  eval "$(xdotool getwindowgeometry --shell "$wid")"
}

# Moves the pointer to window pixel ($1, $2).
move() { xdotool mousemove $((X + $1)) $((Y + $2)); }

# Takes a screenshot of the window as $work/$1.png.
shot() { xwd -root -silent | convert xwd:- -crop 1280x819+"$X"+"$Y" +repage "$work/$1.png"; }

# Cuts region $2 (WxH+X+Y) of $work/$1.png into $work/$3.png.
crop() { convert "$work/$1.png" -crop "$2" +repage "$work/$3.png"; }

# Whether two pictures are the same pixel for pixel.
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = "0" ]; }

# Whether region $2 of a new shot $3 (cut into $work/$3_cut.png) is picture $1 ("same") or not ("changed").
same_now() { shot "$3" && crop "$3" "$2" "$3_cut" && same "$1" "$work/$3_cut.png"; }
changed_now() { shot "$3" && crop "$3" "$2" "$3_cut" && ! same "$1" "$work/$3_cut.png"; }

# Answers a question about picture $2 and prints the answer:
#   look pixel FILE X Y     the pixel's colour as rrggbb
#   look cells FILE C0 C1   how many character cells of text row 2, columns C0..C1, hold white
look() {
  "$e2e_python" - "$@" <<'PY'
import sys
from PIL import Image
question, path, *args = sys.argv[1:]
picture = Image.open(path).convert("RGB")
if question == "pixel":
    print("%02x%02x%02x" % picture.getpixel((int(args[0]), int(args[1]))))
elif question == "cells":
    first, last = int(args[0]), int(args[1])
    print(sum((255, 255, 255) in picture.crop(((c - 1) * 8, 8, c * 8, 16)).getdata() for c in range(first, last + 1)))
PY
}

# Character cells of text row 2 from column c0 to c1 that hold white text.
text_cells() { look cells "$1" "$2" "$3"; }

# Waits up to $2 seconds until the step counter shows at least $1 occupied
# text cells; echoes the count seen last.
counter_at_least() {
  local want="$1" end=$((SECONDS + $2)) n=0
  while :; do
    shot counter
    n=$(text_cells "$work/counter.png" 141 157)
    [ "$n" -ge "$want" ] || [ "$SECONDS" -ge "$end" ] && break
    sleep 0.2
  done
  echo "$n"
}

# Prints a fingerprint of the step counter and elapsed seconds as the screen shows them.
counter_print() { xwd -root -silent | convert xwd:- -crop 136x8+$((X + 1120))+$((Y + 8)) +repage -format '%#' info:; }

# Whether the counter differs from counter_seen; keeps the new one.
counter_moved() {
  local now
  now=$(counter_print)
  [ "$now" != "$counter_seen" ] && counter_seen="$now"
}

# Waits until the step counter has changed $1 times (3 when not given): the
# main loop has been round that often, its input poll included, since the
# call, so whatever was sent to the window before has been taken in.
passes() {
  local i
  counter_seen=$(counter_print)
  for i in $(seq 1 "${1:-3}"); do
    poll counter_moved || fail "the step counter stood still for $e2e_wait s (the program no longer steps)"
  done
}

# Waits for the program to end and sets code to its exit code, or fails when
# it still runs after e2e_exit_wait seconds (called in the starting shell
# itself: only it can wait for the program).
wait_exit_code() {
  local end=$((SECONDS + e2e_exit_wait))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || fail "the program still runs $e2e_exit_wait s after being told to leave"
    sleep 0.2
  done
  set +e
  wait "$pid"
  code=$?
  set -e
  pid=""
}
