#!/usr/bin/env bash
# Start-up to the first frame on screen: ReliefViewer against f3d opening a small model, side by side on
# one virtual X server, timed by hyperfine from exec to the first frame swapped (both commands in one
# hyperfine run, so that the machine's load hits both alike; compare the medians).
#
#   bench/compare-startup.sh [runs]          (default 20 runs each, after 3 warm-up runs)
#   SHOTS=1 bench/compare-startup.sh         also keep the counted frame of each program as a PNG
#                                            under the temp dir and print its path, to look at by hand
#   PROGRAM=<other build's ReliefViewer> OURS_SKIP=<n> bench/compare-startup.sh
#                                            another build of the program (its data beside it), counting
#                                            its swap n + 1 (for builds that swap empty frames first)
#
# The probe (bench/StartupProbe.c, built as build/bench/startup_probe.so) ends each process right after
# its counted swap. ReliefViewer's first swap is its first frame, which shows the demo scene. f3d's first
# swap is a frame at VTK's default size before the model is drawn, so its second swap is counted.
# Everything runs in a temp dir: a copy of the program beside links to its data (so its settings file
# lands there), a private XDG_RUNTIME_DIR and HOME, and the model f3d opens.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-20}
BUILD_DIR=${BUILD_DIR:-build}
PROGRAM=${PROGRAM:-$BUILD_DIR/src/app/ReliefViewer}
OURS_SKIP=${OURS_SKIP:-0}
PROBE="$PWD/$BUILD_DIR/bench/startup_probe.so"
F3D_SKIP=1
for tool in Xvfb hyperfine f3d python3; do
  command -v "$tool" >/dev/null || { echo "compare-startup: $tool is missing" >&2; exit 1; }
done
[[ -x "$PROGRAM" && -f "$PROBE" ]] || { echo "compare-startup: build first (scripts/build)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/startup-bench.XXXXXX")
XVFB_PID=
cleanup() {
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null || true
  [[ -n "${SHOTS:-}" ]] || rm -rf "$WORK"
}
trap cleanup EXIT

# The program and its data: a copy of the executable (it finds its data and writes its settings in its
# own folder) with links to the data folders.
mkdir -p "$WORK/program" "$WORK/home"
mkdir -m 700 "$WORK/xdg"
cp "$PROGRAM" "$WORK/program/"
DATA_DIR=$(realpath "$(dirname "$PROGRAM")")
for item in DemoFile SkyBox FontFile Languages GLRasPainterTest.jpg GLRasPainterTest_Alpha.jpg; do
  ln -s "$DATA_DIR/$item" "$WORK/program/$item"
done

# A small binary STL for f3d: a 24-sided cylinder standing on the XZ plane, 96 triangles.
python3 - "$WORK/small.stl" <<'PY'
import math, struct, sys
n, r, h = 24, 1.0, 2.0
tris = []
for i in range(n):
    a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
    b0 = (r * math.cos(a0), 0.0, r * math.sin(a0)); b1 = (r * math.cos(a1), 0.0, r * math.sin(a1))
    t0 = (b0[0], h, b0[2]); t1 = (b1[0], h, b1[2])
    tris += [(b0, t1, b1), (b0, t0, t1), ((0, 0, 0), b0, b1), ((0, h, 0), t1, t0)]
with open(sys.argv[1], "wb") as f:
    f.write(b"small cylinder".ljust(80, b" ") + struct.pack("<I", len(tris)))
    for t in tris:
        f.write(struct.pack("<3f", 0, 0, 0) + b"".join(struct.pack("<3f", *v) for v in t) + b"\0\0")
PY

# One virtual X server for both, on the first free display.
exec 3<> "$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 50); do [[ -s "$WORK/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$WORK/display")"
export XDG_RUNTIME_DIR="$WORK/xdg" HOME="$WORK/home"
echo "display $DISPLAY, temp dir $WORK"

OURS="env LD_PRELOAD=$PROBE STARTUP_PROBE_SKIP=$OURS_SKIP $WORK/program/ReliefViewer"
THEIRS="env LD_PRELOAD=$PROBE STARTUP_PROBE_SKIP=$F3D_SKIP f3d --dry-run --quiet $WORK/small.stl"

# Each program once with the counted frame kept: it must show the scene, not an empty view.
covered() {  # share of the centre half that differs from the frame's corner colour
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(b"\n", 3)
w, h = map(int, parts[1].split()); px = parts[3]
bg = px[0:3]
hit = tot = 0
for y in range(h // 4, 3 * h // 4, 2):
    for x in range(w // 4, 3 * w // 4, 2):
        i = (y * w + x) * 3
        tot += 1
        hit += px[i:i + 3] != bg
print(f"{w}x{h}, {100 * hit / max(tot, 1):.0f}% of the centre differs from the background")
PY
}
for name in ours theirs; do
  cmd=$([[ $name == ours ]] && echo "$OURS" || echo "$THEIRS")
  STARTUP_PROBE_DUMP="$WORK/$name.ppm" $cmd >/dev/null 2>&1 || { echo "compare-startup: $name failed" >&2; exit 1; }
  [[ -s "$WORK/$name.ppm" ]] || { echo "compare-startup: $name swapped no frame" >&2; exit 1; }
  echo "$name counted frame: $(covered "$WORK/$name.ppm")"
  if [[ -n "${SHOTS:-}" ]] && command -v convert >/dev/null; then
    convert "$WORK/$name.ppm" "$WORK/$name.png" && echo "  $WORK/$name.png"
  fi
done

hyperfine -N --warmup 3 --runs "$RUNS" --export-json "$WORK/hyperfine.json" \
  -n ReliefViewer "$OURS" -n "f3d small.stl" "$THEIRS"
python3 - "$WORK/hyperfine.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
ours, theirs = r["ReliefViewer"]["median"], r["f3d small.stl"]["median"]
print(f"medians: ReliefViewer {ours * 1e3:.0f} ms, f3d {theirs * 1e3:.0f} ms, ratio {ours / theirs:.2f}")
PY
