# Sourced by the split draw's benches: this project's test suite, or processes that only spin, as load
# beside a run.
# suite_load: `ctest -j SUITE_JOBS` (default 8) in $SUITE_BUILD again and again, so that it outlasts the
# runs, in a process group of its own (setsid) so that its tests go with it; false without a build there.
# stop_suite ends it.
suite_pid=""
suite_load() {
  [ -f "${SUITE_BUILD:-}/CTestTestfile.cmake" ] || return 1
  setsid sh -c 'cd "$0" && while :; do ctest -j "$1" --timeout 300 >/dev/null 2>&1; done' \
    "$SUITE_BUILD" "${SUITE_JOBS:-8}" &
  suite_pid=$!
  sleep 10
}
stop_suite() {
  [ -z "$suite_pid" ] || kill -TERM "-$suite_pid" 2>/dev/null
  [ -z "$suite_pid" ] || wait "$suite_pid" 2>/dev/null
  suite_pid=""
}
# spin_load <count>: that many processes spinning on a processor each, at the caller's priority; their
# pids are added to $load_pids, which the caller ends.
load_pids=${load_pids:-}
spin_load() {
  i=0
  while [ "$i" -lt "$1" ]; do
    sh -c 'while :; do :; done' &
    load_pids="$load_pids $!"
    i=$((i + 1))
  done
}
