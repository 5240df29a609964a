#!/usr/bin/env bash
# Sets up and starts a single-node Grid Engine cell on this Debian machine, for the cluster
# tests: the scheduler's packages, a host that is master, submit and exec host at once, a
# parallel environment "mpi" that writes $TMPDIR/machines, and a queue "all.q" with 4 slots
# that runs the csh job scripts.  Runs as root, needs no systemd, and can be run again at any
# time: what is already in place is kept, daemons that run are left running.
#
#   scripts/gridengine-cell.sh          install (when needed), configure and start the cell
#   scripts/gridengine-cell.sh stop     stop the cell's daemons (nothing is removed)
#
# It does something only where a cell is asked for: in CI (CI=true) or for a user who sets
# FRAXO_TEST_CLUSTER=1; elsewhere it says so and exits 0 without touching the machine.
# Exit status: 0 cell ready (or not asked for), 1 the cell cannot be set up (the reason is
# printed on standard error).
set -euo pipefail

fail() { echo "gridengine-cell: $*" >&2; exit 1; }
say() { echo "gridengine-cell: $*"; }

if [ "${CI:-}" != "true" ] && [ "${FRAXO_TEST_CLUSTER:-}" != "1" ]; then
  say "not asked for (set FRAXO_TEST_CLUSTER=1, or CI=true); nothing done."
  exit 0
fi
[ "$(id -u)" -eq 0 ] || fail "must run as root (it installs packages and starts the scheduler's daemons)."

SGE_ROOT=/var/lib/gridengine
CELL=default
COMMON=$SGE_ROOT/$CELL/common
QMASTER_PID=/var/spool/gridengine/qmaster/qmaster.pid
PACKAGES="gridengine-master gridengine-exec gridengine-client gridengine-common tcsh"
HOST=$(hostname)
start=$(date +%s.%N)
elapsed() { awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f s", b - a }'; }

# A daemon runs when its pid file names a live process that is not a zombie (a killed daemon
# can linger as one for a moment).
daemon_alive() {
  local pidfile=$1 pid state
  [ -r "$pidfile" ] || return 1
  pid=$(head -n 1 "$pidfile" 2>/dev/null)
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != "Z" ]
}
# The execution daemon spools under the name the master knows the host by (the alias).
execd_alive() {
  local f
  for f in /var/spool/gridengine/execd/*/execd.pid; do daemon_alive "$f" && return 0; done
  return 1
}

if [ "${1:-}" = "stop" ]; then
  # The master takes a few seconds to write its state and leave: wait for it, so that a start
  # right afterwards finds no half-stopped master.
  for pidfile in /var/spool/gridengine/execd/*/execd.pid "$QMASTER_PID"; do
    if daemon_alive "$pidfile"; then
      kill "$(head -n 1 "$pidfile")"
      deadline=$((SECONDS + 60))
      while daemon_alive "$pidfile" && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
      daemon_alive "$pidfile" && fail "$(basename "$pidfile" .pid) (pid $(head -n 1 "$pidfile")) did not stop within 60 s."
    fi
  done
  say "daemons stopped."
  exit 0
fi

# ---- Packages ----
installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'; }
missing=()
for p in $PACKAGES; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  command -v apt-get >/dev/null || fail "apt-get not found: the cell needs a Debian system."
  for p in gridengine-master gridengine-exec gridengine-client gridengine-common; do
    printf '%s shared/gridengineconfig boolean true\n%s shared/gridenginecell string %s\n%s shared/gridenginemaster string %s\n' \
      "$p" "$p" "$CELL" "$p" "$HOST" | debconf-set-selections
  done
  # The packages would start the daemons before the cell is configured: keep them from it.
  made_policy=0
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
    chmod 755 /usr/sbin/policy-rc.d
    made_policy=1
  fi
  rc=0
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/tmp/gridengine-cell-apt.log 2>&1 || rc=$?
  if [ "$rc" -ne 0 ] && grep -qi 'unable to locate\|has no installation candidate' /tmp/gridengine-cell-apt.log; then
    apt-get update >/dev/null 2>&1 || true
    rc=0
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/tmp/gridengine-cell-apt.log 2>&1 || rc=$?
  fi
  [ "$made_policy" -eq 1 ] && rm -f /usr/sbin/policy-rc.d
  [ "$rc" -eq 0 ] || fail "installing ${missing[*]} failed (see /tmp/gridengine-cell-apt.log): $(tail -n 3 /tmp/gridengine-cell-apt.log | tr '\n' ' ')"
  say "packages installed ($(elapsed))."
fi
[ -d "$COMMON" ] || fail "$COMMON is missing: the packages did not create the cell (dpkg-reconfigure gridengine-common)."

# ---- Host name ----
# The clients are refused when the host's address reverse-resolves to "localhost": the alias
# file makes the two names one host.  The host file gets the name only when nothing resolves it.
getent hosts "$HOST" >/dev/null || echo "127.0.0.1 $HOST" >> /etc/hosts
if ! grep -qx "$HOST localhost" "$COMMON/host_aliases" 2>/dev/null; then
  echo "$HOST localhost" >> "$COMMON/host_aliases"
  chown sgeadmin:sgeadmin "$COMMON/host_aliases" 2>/dev/null || true
fi
[ "$(cat "$COMMON/act_qmaster" 2>/dev/null)" = "$HOST" ] || echo "$HOST" > "$COMMON/act_qmaster"

# Where the C library treats the job's start as privileged it drops TMPDIR from the job's
# environment (TMP, the same folder, stays): the queue starts every job through this starter,
# which gives TMPDIR back.
cat > "$COMMON/job_starter.sh" <<'SH'
#!/bin/sh
if [ -z "${TMPDIR:-}" ] && [ -n "${TMP:-}" ]; then TMPDIR=$TMP; export TMPDIR; fi
exec "$@"
SH
chmod 755 "$COMMON/job_starter.sh"

# The start procedure of the parallel environment "mpi": the job's hosts, one line per slot,
# into $TMPDIR/machines, where the MPI job scripts read them.
cat > "$COMMON/mpi_machines.sh" <<'SH'
#!/bin/sh
# $1: the job's host file (host, slots, queue, processor range per line).
dir=${TMPDIR:-${TMP:-}}
if [ -z "$dir" ]; then echo "mpi_machines.sh: the job has no temporary folder" >&2; exit 1; fi
: > "$dir/machines"
while read -r host count rest; do
  i=0
  while [ "$i" -lt "$count" ]; do echo "$host" >> "$dir/machines"; i=$((i + 1)); done
done < "$1"
exit 0
SH
chmod 755 "$COMMON/mpi_machines.sh"

# ---- Master ----
export SGE_ROOT SGE_CELL=$CELL
if ! daemon_alive "$QMASTER_PID"; then
  /usr/sbin/sge_qmaster || fail "sge_qmaster did not start."
fi
answer=""
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
  if answer=$(qconf -sh 2>&1); then answer=ok; break; fi
  sleep 0.1
done
[ "$answer" = ok ] || fail "the master does not answer within 60 s: $(echo "$answer" | head -n 2 | tr '\n' ' ')"
say "master answers ($(elapsed))."

# ---- Configuration ----
# Each client call costs a process start and a round trip to the master: a cell that this
# very script (same text, same host) has configured before is not configured again.
STAMP=$COMMON/fraxo_cell.stamp
stamp_text="$(sha256sum "${BASH_SOURCE[0]}" | cut -d' ' -f1) $HOST"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ "$(cat "$STAMP" 2>/dev/null)" != "$stamp_text" ]; then
rm -f "$STAMP"
# qconf -m* edits through $EDITOR: a sed script does the edit without a terminal.
edit_with() {  # edit_with <sed expressions> -- <qconf arguments>
  local sedexpr=$1; shift
  printf '#!/bin/sh\nsed -i %q "$1"\n' "$sedexpr" > "$tmp/editor"
  chmod 755 "$tmp/editor"
  EDITOR="$tmp/editor" qconf "$@" >/dev/null 2>&1 || true
}
# Root's jobs are refused below uid 1000; quick scheduling and quick flushes.
edit_with 's/^min_uid .*/min_uid 0/; s/^min_gid .*/min_gid 0/; s/^flush_submit_sec .*/flush_submit_sec 1/; s/^flush_finish_sec .*/flush_finish_sec 1/; s/^login_shells .*/login_shells sh,bash,ksh/' -mconf global
qconf -sconf global | grep -q '^min_uid *0$' || fail "the global configuration does not take min_uid 0."
edit_with 's/^schedule_interval .*/schedule_interval 0:0:2/' -msconf

qconf -sh 2>/dev/null | grep -qx "$HOST" || qconf -ah "$HOST" >/dev/null 2>&1
qconf -ss 2>/dev/null | grep -qx "$HOST" || qconf -as "$HOST" >/dev/null 2>&1
if ! qconf -sel 2>/dev/null | grep -qx "$HOST"; then
  printf 'hostname %s\nload_scaling NONE\ncomplex_values NONE\nuser_lists NONE\nxuser_lists NONE\nprojects NONE\nxprojects NONE\nusage_scaling NONE\nreport_variables NONE\n' "$HOST" > "$tmp/host"
  qconf -Ae "$tmp/host" >/dev/null || fail "the exec host $HOST cannot be added."
fi

cat > "$tmp/pe" <<PE
pe_name            mpi
slots              999
user_lists         NONE
xuser_lists        NONE
start_proc_args    $COMMON/mpi_machines.sh \$pe_hostfile
stop_proc_args     NONE
allocation_rule    \$fill_up
control_slaves     FALSE
job_is_first_task  TRUE
urgency_slots      min
accounting_summary FALSE
qsort_args         NONE
PE
if qconf -spl 2>/dev/null | grep -qx mpi; then qconf -Mp "$tmp/pe" >/dev/null 2>&1; else qconf -Ap "$tmp/pe" >/dev/null 2>&1; fi \
  || fail "the parallel environment mpi cannot be set."

cat > "$tmp/queue" <<Q
qname                 all.q
hostlist              $HOST
seq_no                0
load_thresholds       NONE
suspend_thresholds    NONE
nsuspend              1
suspend_interval      00:05:00
priority              0
min_cpu_interval      00:05:00
processors            UNDEFINED
qtype                 BATCH INTERACTIVE
ckpt_list             NONE
pe_list               mpi
rerun                 FALSE
slots                 4
tmpdir                /tmp
shell                 /bin/csh
prolog                NONE
epilog                NONE
shell_start_mode      posix_compliant
starter_method        $COMMON/job_starter.sh
suspend_method        NONE
resume_method         NONE
terminate_method      NONE
notify                00:00:60
owner_list            NONE
user_lists            NONE
xuser_lists           NONE
subordinate_list      NONE
complex_values        NONE
projects              NONE
xprojects             NONE
calendar              NONE
initial_state         default
s_rt                  INFINITY
h_rt                  INFINITY
s_cpu                 INFINITY
h_cpu                 INFINITY
s_fsize               INFINITY
h_fsize               INFINITY
s_data                INFINITY
h_data                INFINITY
s_stack               INFINITY
h_stack               INFINITY
s_core                INFINITY
h_core                INFINITY
s_rss                 INFINITY
h_rss                 INFINITY
s_vmem                INFINITY
h_vmem                INFINITY
Q
if qconf -sql 2>/dev/null | grep -qx all.q; then qconf -Mq "$tmp/queue" >/dev/null 2>&1; else qconf -Aq "$tmp/queue" >/dev/null 2>&1; fi \
  || fail "the queue all.q cannot be set."
echo "$stamp_text" > "$STAMP"
say "configured ($(elapsed))."
else
  say "configuration in place ($(elapsed))."
fi

# ---- Execution daemon ----
if ! execd_alive; then
  /usr/sbin/sge_execd || fail "sge_execd did not start."
fi
# Ready when the host reports its load; a queue left in error by an earlier failed job is cleared.
reporting=0
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
  if qhost -h "$HOST" 2>/dev/null | awk -v h="$HOST" '$1 == h && $4 != "-" { ok = 1 } END { exit !ok }'; then
    reporting=1
    break
  fi
  sleep 0.1
done
[ "$reporting" -eq 1 ] || fail "the execution daemon on $HOST does not report to the master within 60 s."
qmod -c all.q >/dev/null 2>&1 || true
say "cell ready on $HOST ($(elapsed))."
