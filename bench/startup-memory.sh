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
BUILD_DIR=${BUILD_DIR:-build}
PROGRAM=${PROGRAM:-$BUILD_DIR/src/app/ReliefViewer}
DATA_DIR=$(realpath "${DATA_DIR:-$BUILD_DIR/src/app}")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "startup-memory: $tool is missing" >&2; exit 1; }
done
[[ -x "$PROGRAM" ]] || { echo "startup-memory: build first (scripts/build)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/startup-memory.XXXXXX")
XVFB_PID= APP_PID=
cleanup() {
  [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null || true
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/program" "$WORK/home"
mkdir -m 700 "$WORK/xdg"
cp "$PROGRAM" "$WORK/program/ReliefViewer"
for item in DemoFile SkyBox FontFile Languages GLRasPainterTest.jpg GLRasPainterTest_Alpha.jpg; do
  ln -s "$DATA_DIR/$item" "$WORK/program/$item"
done

exec 3<> "$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 50); do [[ -s "$WORK/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$WORK/display")"
export XDG_RUNTIME_DIR="$WORK/xdg" HOME="$WORK/home" LIBGL_ALWAYS_SOFTWARE=1

"$WORK/program/ReliefViewer" >"$WORK/program.log" 2>&1 &
APP_PID=$!
# The main window shows (xdotool waits for it), then the first frames are drawn: the resident size
# stops growing.
timeout 60 xdotool search --sync --onlyvisible --pid "$APP_PID" >/dev/null
status() { grep -E "^$1:" "/proc/$APP_PID/status" | awk '{print $2}'; }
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
