#!/usr/bin/env bash
# The user's part, as a plain user in the fresh root: the versions, kelp-run
# on a shipped demo, then kelp under Xvfb: save the scene as "mine" and find
# it in ~/.local/share/kelp; Esc leaves and saves the autosave there too.
# Run as: bash user.sh COMMON_SH
set -euo pipefail
common=$1
fail() { echo "FAIL: $*"; exit 1; }
cd "$HOME"
[ "$(command -v kelp)" = /usr/bin/kelp ] || fail "kelp is not /usr/bin/kelp"
version=$(kelp --version)
[ "$version" = "kelp $(kelp-run --version | cut -d' ' -f2)" ] || fail "kelp and kelp-run differ: $version"
echo "user: $version"
kelp-run double_slit --steps 20 --probe 0,0 --probe-out probe.csv --threads 2 --quiet >run.log ||
  fail "kelp-run double_slit failed: $(cat run.log)"
[ "$(grep -vc "^#" probe.csv)" -eq 21 ] || fail "kelp-run wrote $(grep -vc "^#" probe.csv) lines besides its comment, not 21"
echo "user: kelp-run ran the demo double_slit: $(cat run.log)"
saves=$HOME/.local/share/kelp/saves
xvfb-run -a -s "-screen 0 1280x819x24" bash -c '
  set -euo pipefail
  work=$(mktemp -d)
  fail() { echo "FAIL: $*"; exit 1; }
  . "$1"
  start_kelp /usr/bin/kelp
  [ "$(counter_at_least 3 "$e2e_wait")" -ge 3 ] || fail "the step counter never showed"
  # The save prompt: a grey frame, dark red inside.
  prompt_now() {
    shot prompt && [ "$(look pixel "$work/prompt.png" 617 368)" = 404040 ] &&
      [ "$(look pixel "$work/prompt.png" 617 372)" = 230000 ]
  }
  move 76 36     # "Save the project"
  xdotool click 1
  poll prompt_now || fail "no save prompt after the click on Save the project"
  move 640 600
  xdotool type --delay 80 "mine"
  xdotool key Return
  saved() { [ -s "$1/mine.sv5" ]; }
  poll saved "$2" || fail "no project mine in $2"
  xdotool key Escape
  wait_exit_code
  [ "$code" -eq 0 ] || fail "exit code $code after Esc"
' user_gui "$common" "$saves"
for f in mine.sv1 mine.sv2 mine.sv3 mine.sv4 mine.sv5 autosave.sv1; do
  [ -s "$saves/$f" ] || fail "$saves/$f is missing"
done
echo "user: kelp saved mine and the autosave in $saves"
