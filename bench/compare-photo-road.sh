#!/usr/bin/env bash
# The photo-to-saved-relief road as a person takes it, each program on a virtual X server of its own, in
# one interleaved run: this build's program, OTHER (another build's program) when given, and LithoMaker
# (LITHOMAKER, its built program; /tmp/lithomaker/LithoMaker by default) where it is built.
#   bench/compare-photo-road.sh photo...
# Ours: Import > Raster Image, release the demo scene, Gray, width 20 cm, the rest as offered, not a
# face; then the tool bar's Save as <name>.stl (binary STL). LithoMaker: its render button on the same
# photo, 200 mm wide (its default), binary STL, a photo over 2000 px resized as it offers.
# Stages, in ms, from the program's log (RV_STAGE_LOG, app/WorkLog.h) and strace (-ttt, one clock):
#   read   the picture's read (ours: "Reading" to the first question; LithoMaker: the photo's open to close)
#   build  the last answer to the relief built (ours: to "Drawing the view"; LithoMaker: to the STL's open)
#   frame  ours: "Drawing the view" to the import's end
#   write  the save's last answer to its fsync (LithoMaker: the STL's open to its close; it does not fsync)
#   fsync  the save's fsync
#   total  read + the import's last answer to its end + the save's last answer to the file on disk
#   MB     memory growth: VmHWM after the save less VmRSS before the import
#   frames frames drawn from the import's last answer to its end, and from the save's to its end
# Medians of RUNS runs (default 3); within a run the programs go in turn, the first one turning each run.
# The photos measured: LithoMaker's three examples (1500 x 1125 PNG, its source's examples/), and, made by
# bench/make-relief-photos.sh, landscape-12mp-4000x3000.jpg and a 1500 x 1500 square cut the same way:
#   convert /usr/share/backgrounds/mate/nature/LadyBird.jpg -gravity center -crop 1600x1600+0+0 +repage \
#     -resize '1500x1500!' -quality 90 square-1500x1500.jpg
# KEEP=1 keeps each run's log, trace and STL; PERF=<file> runs ours under perf record (PERF_CALLS: its -g).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ $# -ge 1 ]] || { echo "usage: bench/compare-photo-road.sh photo..." >&2; exit 1; }
THIS=$(realpath "${THIS:-$here/../build/src/app/ReliefViewer}")
OTHER=${OTHER:+$(realpath "$OTHER")}
LITHOMAKER=${LITHOMAKER:-/tmp/lithomaker/LithoMaker}
RUNS=${RUNS:-3}
DATA_DIR=$(realpath "${DATA_DIR:-$here/../build/src/app}")
export DATA_DIR
OUT=$(mktemp -d "${TMPDIR:-/tmp}/photo-road.XXXXXX")
# KEEP=1 keeps the logs, traces and STLs of each run there.
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$OUT"' EXIT
[[ -z ${KEEP:-} ]] || echo "logs in $OUT" >&2
for tool in strace Xvfb xdotool identify; do
  command -v "$tool" >/dev/null || { echo "compare-photo-road: $tool is missing" >&2; exit 1; }
done

now() { date +%s.%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "") print "-"; else printf "%.0f", (b - a) * 1000 }'; }
# The time of the first log line of that kind at or after a time: logtime <log> <kind> <after> [text].
logtime() {
  awk -v k="$2" -v t="$3" -v x="${4:-}" '$2 == k && $1 >= t && (x == "" || index($0, x)) { print $1; exit }' "$1"
}
# Waits up to 2 minutes for a log line of that kind after a time.
await_log() {
  for _ in $(seq 1200); do
    [[ -n $(logtime "$1" "$2" "$3") ]] && return 0
    sleep 0.1
  done
  echo "compare-photo-road: no \"$2\" in $1" >&2
  return 1
}

# ours <program> <photo> <result file>: one road; writes "read build frame write fsync total MB frames".
ours() (
  export RV_STAGE_LOG=$OUT/stage.log
  rm -f "$RV_STAGE_LOG"
  trace=$OUT/ours.trace
  NAME=photo-road PROGRAM=$1 PROGRAM_PREFIX="strace -f --seccomp-bpf -ttt -T -e trace=fsync -o $trace"
  # PERF=<file>: the road under perf record (its fsync then goes untimed).
  [[ -z ${PERF:-} ]] || PROGRAM_PREFIX="perf record -F 499 ${PERF_CALLS:--g} -k CLOCK_REALTIME -o $PERF --"
  . "$here/program-window.sh"
  photo=$2 stl=$WORK/relief.stl
  # The demo scene is loaded and the frames go on.
  await_log "$RV_STAGE_LOG" end 0 || exit 1
  settle
  rss0=$(status VmRSS)
  t_menu=$(now)
  echo "$t_menu bench import-menu" >>"$RV_STAGE_LOG"
  import_raster_menu "$photo"
  answer Confirm y
  await_window "^Image Process$"
  sleep 1
  xdotool mousemove 459 209 click 1
  sleep 0.5
  xdotool mousemove 909 740 click 1
  await_window "^Set Model Width$"
  sleep 0.5
  xdotool key ctrl+a
  xdotool type 20
  answer "Set Model Width" Return
  for title in "Set Model Height" "Set Model Base Thickness" "Set Smoothness"; do answer "$title" Return; done
  await_window "^Confirm$"
  sleep 1
  t_import=$(now)
  echo "$t_import bench last-answer" >>"$RV_STAGE_LOG"
  xdotool key n
  await_log "$RV_STAGE_LOG" end "$t_import" || exit 1
  sleep 1
  xdotool mousemove 76 27 click 1
  await_window "^Save 3D Model File$"
  sleep 1
  xdotool type --delay 5 "$stl"
  sleep 0.5
  t_save=$(now)
  echo "$t_save bench last-answer" >>"$RV_STAGE_LOG"
  xdotool key Return
  await_log "$RV_STAGE_LOG" end "$t_save" || exit 1
  hwm=$(status VmHWM)
  read_from=$(logtime "$RV_STAGE_LOG" stage "$t_menu" Reading)
  read_to=$(logtime "$RV_STAGE_LOG" wait "$read_from")
  drawing=$(logtime "$RV_STAGE_LOG" stage "$t_import" "Drawing the view")
  import_end=$(logtime "$RV_STAGE_LOG" end "$t_import")
  save_end=$(logtime "$RV_STAGE_LOG" end "$t_save")
  # The save's fsync: the last before its end.
  fsync=$(awk -v a="$t_save" -v b="$save_end" '/fsync\(/ && $2 >= a && $2 <= b { sub(/.*</, "", $NF); sub(/>.*/, "", $NF); f = $2 " " $NF } END { print f }' "$trace" 2>/dev/null)
  fsync_from=${fsync% *} fsync_s=${fsync#* }
  frames_import=$(awk -v a="$t_import" -v b="$import_end" '$2 == "frame" && $1 >= a && $1 <= b' "$RV_STAGE_LOG" | wc -l)
  frames_save=$(awk -v a="$t_save" -v b="$save_end" '$2 == "frame" && $1 >= a && $1 <= b' "$RV_STAGE_LOG" | wc -l)
  total=$(awk -v r1="$read_from" -v r2="$read_to" -v i1="$t_import" -v i2="$import_end" -v s1="$t_save" -v s2="$save_end" \
    'BEGIN { printf "%.0f", ((r2 - r1) + (i2 - i1) + (s2 - s1)) * 1000 }')
  [[ -s $stl ]] || { echo "compare-photo-road: no $stl" >&2; exit 1; }
  echo "$(ms "$read_from" "$read_to") $(ms "$t_import" "$drawing") $(ms "$drawing" "$import_end")" \
    "$(ms "$t_save" "$fsync_from") $(awk -v s="$fsync_s" 'BEGIN { printf "%.0f", s * 1000 }') $total" \
    "$(((hwm - rss0) / 1024)) $frames_import/$frames_save" >"$3"
  mkdir -p "$OUT/logs"
  cp "$RV_STAGE_LOG" "$OUT/logs/$(basename "$3").log"
  [[ ! -f $trace ]] || cp "$trace" "$OUT/logs/$(basename "$3").trace"
  # KEEP=1 keeps the saved STL too, so that two builds' files can be compared (cmp).
  [[ -z ${KEEP:-} ]] || cp "$stl" "$OUT/logs/$(basename "$3").stl"
)

# lithomaker <photo> <result file>: LithoMaker's road, the same fields ("-" where it has no such stage).
lithomaker() (
  work=$(mktemp -d "${TMPDIR:-/tmp}/photo-road-lm.XXXXXX")
  xvfb= lm=
  cleanup() {
    [[ -n $lm ]] && kill "$lm" 2>/dev/null
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
  }
  trap cleanup EXIT
  photo=$1 stl=$work/lithophane.stl
  mkdir -p "$work/home/.config" && mkdir -m 700 "$work/xdg"
  printf '[main]\ninputFilePath=%s\noutputFilePath=%s\n\n[render]\nminThickness=0.8\ntotalThickness=4\nframeBorder=3\nwidth=200\n\n[export]\nalwaysOverwrite=true\nstlFormat=binary\n' \
    "$photo" "$stl" >"$work/home/.config/LithoMaker.conf"
  exec 3<>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$work/display")" HOME=$work/home XDG_RUNTIME_DIR=$work/xdg
  strace -f --seccomp-bpf -ttt -T -e trace=openat,close -o "$work/trace" "$LITHOMAKER" >/dev/null 2>&1 &
  local_strace=$!
  for _ in $(seq 100); do lm=$(pgrep -P "$local_strace" | head -n1) && [[ -n $lm ]] && break; sleep 0.1; done
  timeout 60 xdotool search --sync --onlyvisible --pid "$lm" >/dev/null
  sleep 2
  rss0=$(awk '/^VmRSS:/ {print $2}' "/proc/$lm/status")
  t0=$(now)
  xdotool mousemove 320 398 click 1
  size=$(identify -format '%w %h' "$photo")
  t_last=$t0
  if ((${size% *} > 2000 || ${size#* } > 2000)); then
    xdotool search --sync --onlyvisible --name "^Large image$" >/dev/null
    sleep 1
    t_last=$(now)
    xdotool key Return
  fi
  timeout 120 xdotool search --sync --onlyvisible --name "^Export succeeded$" >/dev/null
  hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$lm/status")
  # From the file's open to the close of its descriptor ("pid time call(...) = result <seconds>", a call
  # another thread interrupted being split into "<unfinished ...>" and "<... openat resumed>").
  span() {
    awk -v f="$1" '
      fd == "" && index($0, "openat(") && index($0, "\"" f "\"") {
        from = $2
        if (index($0, "<unfinished")) { pid = $1; next }
        fd = $(NF - 1); next
      }
      pid != "" && fd == "" && $1 == pid && index($0, "openat resumed") { fd = $(NF - 1); next }
      fd != "" && index($3, "close(" fd ")") == 1 { print from, $2; exit }' "$work/trace"
  }
  read_span=$(span "$photo") write_span=$(span "$stl")
  r1=${read_span% *} r2=${read_span#* } w1=${write_span% *} w2=${write_span#* }
  total=$(awk -v r1="$r1" -v r2="$r2" -v t="$t_last" -v w2="$w2" 'BEGIN { printf "%.0f", ((r2 - r1) + (w2 - t)) * 1000 }')
  build_from=$r2
  [[ $t_last != "$t0" ]] && build_from=$t_last
  echo "$(ms "$r1" "$r2") $(ms "$build_from" "$w1") - $(ms "$w1" "$w2") - $total $(((hwm - rss0) / 1024)) -" >"$2"
)

median() { sort -g | awk '{a[NR] = $1} END {if (NR == 0) print "-"; else print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

programs=(this)
[[ -n $OTHER ]] && programs+=(other)
[[ -x $LITHOMAKER ]] && programs+=(lithomaker)
echo "load before: $(uptime | sed 's/.*load/load/')" >&2
for ((run = 0; run < RUNS; ++run)); do
  for photo in "$@"; do
    photo=$(realpath "$photo")
    n=${#programs[@]}
    for ((k = 0; k < n; ++k)); do
      who=${programs[$(((k + run) % n))]}
      result=$OUT/$(basename "$photo").$who.$run
      case $who in
        this) ours "$THIS" "$photo" "$result" ;;
        other) ours "$OTHER" "$photo" "$result" ;;
        lithomaker) lithomaker "$photo" "$result" ;;
      esac
      [[ -s $result ]] || echo "compare-photo-road: $who on $(basename "$photo") failed in run $run" >&2
    done
  done
done
echo "load after: $(uptime | sed 's/.*load/load/')" >&2

printf '%-32s %-10s %6s %6s %6s %6s %6s %7s %6s %s\n' photo program read build frame write fsync total MB frames
for photo in "$@"; do
  name=$(basename "$photo")
  declare -A totals=()
  for who in "${programs[@]}"; do
    fields=()
    for col in 1 2 3 4 5 6 7; do
      fields+=("$(cat "$OUT/$name.$who."* 2>/dev/null | awk -v c=$col '$c != "-" {print $c}' | median)")
    done
    totals[$who]=${fields[5]}
    frames=$(cat "$OUT/$name.$who."* 2>/dev/null | awk '{print $8}' | sort | uniq -c | awk '{printf "%s%sx%s", s, $1, $2; s = " "}')
    printf '%-32s %-10s %6s %6s %6s %6s %6s %7s %6s %s\n' "$name" "$who" "${fields[@]}" "$frames"
  done
  if [[ -n ${totals[lithomaker]:-} && ${totals[lithomaker]} != - ]]; then
    for who in this other; do
      [[ -n ${totals[$who]:-} && ${totals[$who]} != - ]] || continue
      printf '%-32s %-10s %s / lithomaker = %.2f\n' "$name" "$who" total "$(echo "${totals[$who]} / ${totals[lithomaker]}" | bc -l)"
    done
  fi
  unset totals
done
