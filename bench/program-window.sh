# Sourced by the memory scripts: starts the program (PROGRAM, else the build's) on a virtual X server of
# its own, copied into a temp dir beside links to its data, with a private XDG_RUNTIME_DIR and HOME so
# that its settings file lands there. Sets WORK, APP_PID and DISPLAY, waits until the main window shows,
# and defines status <field> (a /proc/<pid>/status value in kB) and settle (waits until the work is
# done). NAME names the caller in messages. PROGRAM_LIMIT_KB, when set, caps the program's address space
# (ulimit -v) and not the X server's.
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
  exec "$WORK/program/ReliefViewer"
) >"$WORK/program.log" 2>&1 &
APP_PID=$!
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
