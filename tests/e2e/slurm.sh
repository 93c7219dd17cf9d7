#!/usr/bin/env bash
# The README's Slurm array job on a one-node Slurm started here: munged,
# slurmctld and slurmd from Debian's packages, every key, socket, state,
# spool, pid and log file in a scratch folder, this host's short name the
# only node. The job script is the README's, taken from it, with its paths
# made absolute and fewer steps; each task's probe CSV must show the period
# of the wavelength its --set gave. When Slurm cannot be started here the
# test says why and exits 77, which ctest counts as skipped.
# usage: slurm.sh KELP-RUN README.md
set -uo pipefail
run=$(realpath "$1")
readme=$2
python=/usr/bin/python3
export PATH="$PATH:/usr/sbin:/sbin"

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

for tool in munged slurmctld slurmd sbatch sinfo; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian: apt-get install munge slurmctld slurmd slurm-client)"
done
[ "$(id -u)" -eq 0 ] || skip "munged and slurmd are started as root here, and this is not root"

work=$(mktemp -d /tmp/kelp-slurm.XXXXXX)
chmod 700 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  [ -f "$work/munged.pid" ] && kill "$(cat "$work/munged.pid")" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to a minute for a condition, checking it every tenth of a second.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
  echo "no $what after a minute"
  return 1
}

# -- munge with a key and a socket of its own
dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge.key"
munged --force --key-file="$work/munge.key" --socket="$work/munge.socket" --pid-file="$work/munged.pid" \
  --log-file="$work/munged.log" --seed-file="$work/munged.seed" >"$work/munged.out" 2>&1 ||
  skip "munged does not start: $(tail -3 "$work/munged.out" "$work/munged.log" 2>/dev/null)"

# -- slurmctld and slurmd on this host, ports away from the usual ones
host=$(hostname -s)
port=$((17000 + $$ % 2000 * 2))
mkdir -p "$work/state" "$work/spool" "$work/sweep"
cat >"$work/slurm.conf" <<EOF
ClusterName=kelp
SlurmctldHost=$host
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
SlurmdParameters=config_overrides
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
NodeName=$host CPUs=4 RealMemory=3000 State=UNKNOWN
PartitionName=kelp Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$work/slurm.conf"
slurmctld -D >"$work/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D >"$work/slurmd.out" 2>&1 &
pids+=($!)
node_idle() { [ "$(sinfo -h -n "$host" -o %T 2>/dev/null)" = "idle" ]; }
wait_for "idle node" node_idle ||
  skip "Slurm does not start here: $(tail -n 3 "$work"/slurmctld.log "$work"/slurmd.log "$work"/slurm*.out 2>/dev/null)"
echo "slurm: node $host idle"

# -- the README's job script, its paths made absolute, fewer steps
awk '/^    #!\/bin\/bash$/ {on = 1} on && !/^    / {exit} on {print substr($0, 5)}' "$readme" >"$work/job.sh"
grep -q "SBATCH --array" "$work/job.sh" || fail "no Slurm array script in $readme"
sed -i -e "s|build/kelp-run|$run|" -e "s|sweep/|$work/sweep/|" -e "s|--steps 20000|--steps 600|" "$work/job.sh"
timeout 600 sbatch --wait --chdir="$work" --output="$work/task_%a.out" "$work/job.sh" >"$work/sbatch.out" 2>&1 ||
  fail "the job did not complete: $(cat "$work/sbatch.out") $(cat "$work"/task_*.out 2>/dev/null) $(tail -n 5 "$work/slurmd.log")"
echo "slurm: $(cat "$work/sbatch.out")"

# -- each task's probe: the period of its --set wavelength
for wavelength in 20 28 36; do
  csv="$work/sweep/wavelength_$wavelength/probe.csv"
  [ -f "$csv" ] || fail "task of wavelength $wavelength wrote no $csv: $(cat "$work"/task_*.out)"
  period=$("$python" - "$csv" <<'PY'
import numpy, sys
rows = numpy.loadtxt(sys.argv[1], delimiter=",", skiprows=1)
ups = []
for a, b in zip(rows, rows[1:]):
    va, vb = a[2], b[2]
    if a[0] >= 200 and va < 0 <= vb:
        ups.append(a[1] + va / (va - vb))
print("%.2f" % ((ups[-1] - ups[0]) / (len(ups) - 1)))
PY
)
  "$python" -c "import sys; sys.exit(0 if abs($period - $wavelength) < 0.1 else 1)" ||
    fail "the task of wavelength $wavelength gives a period of $period"
  [ -f "$work/sweep/wavelength_$wavelength/run.json" ] || fail "the task of wavelength $wavelength wrote no run.json"
  echo "slurm: task of wavelength $wavelength, period $period"
done
echo "slurm: the README's array job ran to completion"
