#!/bin/sh
# with-xvfb.sh <command> [args...]: runs the command on a virtual X server of its own (1280x1024, 24 bits).
# Xvfb picks a free display itself (-displayfd), so servers started side by side by a parallel ctest never
# race for one number, as `xvfb-run -a` can.
set -u
dir=$(mktemp -d) || exit 1
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
pid=$!
# Blocks until the server has written its display number, or ends empty if it failed to start.
read -r number <"$dir/display"
if [ -z "${number:-}" ]; then
  echo "with-xvfb.sh: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  rm -rf "$dir"
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
rm -rf "$dir"
exit $status
