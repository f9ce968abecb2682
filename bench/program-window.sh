# Sourced by the memory scripts: starts the program (PROGRAM, else the build's) on a virtual X server of
# its own, copied into a temp dir beside links to its data, with a private XDG_RUNTIME_DIR and HOME so
# that its settings file lands there. Sets WORK, APP_PID and DISPLAY, waits until the main window shows,
# and defines status <field> (a /proc/<pid>/status value in kB), settle (waits until the work is
# done) and the steps a person takes in the window (await_window, answer, import_raster_menu,
# relief_dialogs). NAME names the caller in messages. PROGRAM_LIMIT_KB, when set, caps the program's address space
# (ulimit -v) and not the X server's. PROGRAM_PREFIX, when set, is a command the program runs under (strace
# ...); APP_PID is then the program's own process, its child.
BUILD_DIR=${BUILD_DIR:-build}
PROGRAM=${PROGRAM:-$BUILD_DIR/src/app/ReliefViewer}
DATA_DIR=$(realpath "${DATA_DIR:-$BUILD_DIR/src/app}")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$NAME: $tool is missing" >&2; exit 1; }
done
[[ -x "$PROGRAM" ]] || { echo "$NAME: build first (scripts/build)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/$NAME.XXXXXX")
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

(
  [[ -n ${PROGRAM_LIMIT_KB:-} ]] && ulimit -v "$PROGRAM_LIMIT_KB"
  exec ${PROGRAM_PREFIX:-} "$WORK/program/ReliefViewer"
) >"$WORK/program.log" 2>&1 &
APP_PID=$!
if [[ -n ${PROGRAM_PREFIX:-} ]]; then
  for _ in $(seq 100); do
    child=$(pgrep -P "$APP_PID" | head -n1) && [[ -n $child ]] && break
    sleep 0.1
  done
  APP_PID=$child
fi
timeout 60 xdotool search --sync --onlyvisible --pid "$APP_PID" >/dev/null
status() { grep -E "^$1:" "/proc/$APP_PID/status" | awk '{print $2}'; }
# Waits until the resident size holds within 2 MB for 2 s (the work is done, the frames go on).
settle() {
  local last=0 still=0 now
  for _ in $(seq 600); do
    sleep 0.5
    now=$(status VmRSS)
    if ((now - last < 2048 && last - now < 2048)); then ((++still >= 4)) && return; else still=0; fi
    last=$now
  done
}
# Waits up to 2 minutes for a window of that name (a pattern); windows closing during a search are no
# error. A caller's await_hook, when defined, runs at each try (to end its run at a death or a message).
await_window() {
  for _ in $(seq 240); do
    if declare -F await_hook >/dev/null; then await_hook; fi
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  echo "$NAME: no window \"$1\"" >&2
  return 1
}
# Presses the key in the named window until it has gone (a busy machine can lose a key).
answer() {
  await_window "^$1\$"
  for _ in $(seq 60); do
    sleep 1
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    xdotool key "$2"
  done
}
# Import > Raster Image on the file drop-down, and the picture's full name typed in the file dialog.
import_raster_menu() {
  xdotool mousemove 44 26 click 1
  sleep 1
  xdotool mousemove 60 123
  sleep 0.5
  xdotool mousemove 210 123 click 1
  await_window "Open Raster File"
  sleep 0.5
  xdotool type --delay 5 "$1"
  xdotool key Return
}
# The picture dialog's OK, then width, height, base and smoothness as offered, and not a face.
relief_dialogs() {
  await_window "^Image Process$"
  sleep 1
  xdotool mousemove 909 740 click 1
  for title in "Set Model Width" "Set Model Height" "Set Model Base Thickness" "Set Smoothness"; do
    answer "$title" Return
  done
  answer Confirm n
}
