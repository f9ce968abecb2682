#!/usr/bin/env bash
# The program's memory right after start: VmPeak (address space reserved at its height), VmRSS and VmHWM
# (resident now and at its height) and the thread count, read from /proc/<pid>/status once the main
# window shows and the resident size has settled.
#
#   bench/startup-memory.sh                       the build's program (build/src/app/ReliefViewer)
#   PROGRAM=<other ReliefViewer> bench/startup-memory.sh
#                                                 another build of it (its data is taken from the build)
#   MALLOC_ARENA_MAX=<n> bench/startup-memory.sh  glibc's own cap, for comparison
#
# Runs on a virtual X server of its own with the program copied into a temp dir beside links to its data,
# a private XDG_RUNTIME_DIR and HOME, so that its settings file lands there.
set -euo pipefail
cd "$(dirname "$0")/.."
NAME=startup-memory
source bench/program-window.sh
last=0
for _ in $(seq 100); do
  sleep 0.3
  now=$(status VmRSS)
  ((now == last)) && break
  last=$now
done
printf 'VmPeak %6d MB  VmRSS %5d MB  VmHWM %5d MB  threads %d\n' \
  $(($(status VmPeak) / 1024)) $(($(status VmRSS) / 1024)) $(($(status VmHWM) / 1024)) "$(status Threads)"
# Who the threads are, by name.
echo "threads: $(cat /proc/"$APP_PID"/task/*/comm | sort | uniq -c | awk '{printf "%s %s, ", $1, $2}' | sed 's/, $//')"
