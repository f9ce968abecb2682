#!/usr/bin/env bash
# Import > Raster Image with the program's address space capped (ulimit -v), driven through the window
# with xdotool on a virtual X server of its own as a person does it: Yes to the release question (the
# demo scene), OK in Image Process, the sizes as offered, No to "Is this a face?". Prints how the run
# ended (a message box, a relief in the view, or the program's death and its exit status) and keeps a
# screenshot of the end (after a message box's OK, one of the view as well). A run that ends in a relief
# also prints what the import took: how far the address space (VmPeak) and the resident size (VmHWM)
# went above where they stood before it, in MB, and the larger of the two (the figures the import's
# memory estimate, model/OpglModelReliefCost.cpp, is fitted to; measure those with LIMIT_KB unlimited).
#
#   bench/relief-memory-limit.sh photo.jpg LIMIT_KB shot.png
#   PROGRAM=<other ReliefViewer> DATA_DIR=<its folder> ...    another build of it
#   GROUP=1 ...    also the peak of a memory cgroup (v1) the program is moved into just before the
#                  import: pages charged before stay with the old group, so its peak is what the import
#                  took there (root needed); GROUP_LIMIT_MB=<n> also caps that group's memory at n MB, as a
#                  container would cap what the import may take
#
# Measure the estimate with real photos (a made picture such as convert's plasma:fractal takes less at
# small sizes): Debian's gnome-backgrounds, mate-backgrounds and plasma-workspace-wallpapers ship some,
# cut and scaled to other sizes and shapes with, for example,
#   convert /usr/share/backgrounds/mate/nature/Storm.jpg -gravity center -crop 2134x1600+0+0 +repage \
#     -resize 4000x3000! -quality 90 -sampling-factor 2x2 photo.jpg
# The clicks assume the 1280 x 1024 screen made here.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -eq 3 ]] || { echo "usage: bench/relief-memory-limit.sh photo.jpg LIMIT_KB shot.png" >&2; exit 1; }
PHOTO=$(realpath "$1")
export PROGRAM_LIMIT_KB=$2
SHOT=$(realpath "$3")
NAME=relief-memory-limit
source bench/program-window.sh

alive() { kill -0 "$APP_PID" 2>/dev/null; }
# A message box is named after the program; the main window's name goes on with its version.
boxed() { xdotool search --onlyvisible --name "^ReliefViewer\$" >/dev/null 2>&1; }
# The end of the run: the program's death, a message box or the relief; keeps the screenshot.
finish() {
  if ! alive; then
    local status=0
    wait "$APP_PID" || status=$?
    APP_PID=
    import -window root "$SHOT"
    echo "$(basename "$PHOTO") under ${PROGRAM_LIMIT_KB} kB: the program died, exit status $status"
    tail -n 5 "$WORK/program.log" | sed 's/^/  log: /'
  elif boxed; then
    sleep 1
    import -window root "$SHOT"
    echo "$(basename "$PHOTO") under ${PROGRAM_LIMIT_KB} kB: a message box, VmPeak $(($(status VmPeak) / 1024)) MB, VmHWM $(($(status VmHWM) / 1024)) MB"
    # OK, and the view goes on: a second screenshot a few frames later.
    for _ in $(seq 10); do
      boxed || break
      xdotool key Return
      sleep 1
    done
    sleep 3
    import -window root "${SHOT%.png}-after-ok.png"
    alive && echo "  after OK the program goes on" || echo "  after OK the program died"
  else
    import -window root "$SHOT"
    # A start-up peak above the import's hides it: then the sizes after it stand for it.
    local peak hwm
    peak=$(status VmPeak) hwm=$(status VmHWM)
    ((peak > peak0)) || peak=$(status VmSize)
    ((hwm > hwm0)) || hwm=$(status VmRSS)
    local vm=$((peak - vm0)) rss=$((hwm - rss0))
    local group=""
    [[ -z "$cgroup" ]] || group=", group peak +$(($(cat "$cgroup/memory.max_usage_in_bytes") / 1048576))"
    echo "$(basename "$PHOTO") under ${PROGRAM_LIMIT_KB} kB: no message, the import took $((vm > rss ? vm / 1024 : rss / 1024)) MB" \
      "(VmPeak +$((vm / 1024)), VmHWM +$((rss / 1024))$group)"
  fi
  exit 0
}
# Ends the run at a death or a message box while waiting for a window.
await_hook() { alive && ! boxed || finish; }
# Waits until the program is dead, shows a message box, or its resident size has held within 2 MB for 3 s.
quiet() {
  local last=0 still=0 now
  for _ in $(seq 600); do
    sleep 0.5
    alive && ! boxed || return 0
    now=$(status VmRSS)
    if ((now - last < 2048 && last - now < 2048)); then ((++still >= 6)) && return; else still=0; fi
    last=$now
  done
}

settle
cgroup=""
if [[ "${GROUP:-0}" == 1 ]]; then
  cgroup=/sys/fs/cgroup/memory/relief-memory-$$
  mkdir "$cgroup"
  drop_group() {
    cleanup
    for _ in $(seq 50); do rmdir "$cgroup" 2>/dev/null && break; sleep 0.1; done
  }
  trap drop_group EXIT
  if [[ -n "${GROUP_LIMIT_MB:-}" ]]; then
    echo 0 >"$cgroup/memory.swappiness" 2>/dev/null || true
    echo $((GROUP_LIMIT_MB << 20)) >"$cgroup/memory.limit_in_bytes"
    [[ ! -f "$cgroup/memory.memsw.limit_in_bytes" ]] || echo $((GROUP_LIMIT_MB << 20)) >"$cgroup/memory.memsw.limit_in_bytes"
  fi
  echo "$APP_PID" >"$cgroup/cgroup.procs"
fi
vm0=$(status VmSize) rss0=$(status VmRSS) peak0=$(status VmPeak) hwm0=$(status VmHWM)
import_raster_menu "$PHOTO"
answer Confirm y
relief_dialogs
quiet
finish
