# Shared by the end-to-end scripts: starts the program and waits for its
# window, and waits for the program to end. Sourced after `set -euo pipefail`.

# Starts "$1" in the background and sets pid and wid (the window), or fails.
start_kelp() {
  "$1" &
  pid=$!
  wid=""
  for _ in $(seq 1 100); do
    wid=$(xdotool search --name "^KELP 3.4 10000x7000$" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "FAIL: no window titled KELP 3.4 10000x7000"; exit 1; }
}

# Waits up to five seconds for the program to end and sets code to its exit
# code (called in the starting shell itself: only it can wait for the program).
wait_exit_code() {
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  set +e
  wait "$pid"
  code=$?
  set -e
  pid=""
}
