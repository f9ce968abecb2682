#!/bin/sh
# The replay lines on a made-up ctest log: a whole run that failed, one that timed out and one that crashed
# (neither of which the test main could end with its seed) are each named with their seed and replay
# command; a whole run that passed and a single test that failed are not; a build folder other than build
# is named in the command.
# Usage: replay-orders-test.sh <replay-orders.sh>
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/log" <<'LOG'
      Start 7: test_app.WholeShuffled
 12/345 Test  #7: test_app.WholeShuffled ..........***Failed   12.34 sec
Note: Randomizing tests' orders with a seed of 505 .
test_app: the order of seed 505 failed; replay it: ONLY='^test_app$' scripts/test-orders 505
 13/345 Test  #8: test_x.Suite.Foo ..........***Failed    0.34 sec
Note: Randomizing tests' orders with a seed of 3 .
 14/345 Test  #9: test_gui_xvfb.WholeShuffled ..........***Timeout 300.01 sec
Note: Randomizing tests' orders with a seed of 77 .
1/3 Test #10: test_model.WholeShuffled ..........***Exception: SegFault  3.00 sec
Note: Randomizing tests' orders with a seed of 1234 .
 16/345 Test #11: test_scene.WholeShuffled ..........   Passed    3.00 sec
Note: Randomizing tests' orders with a seed of 9 .
LOG
sh "$1" "$work/log" >"$work/out"
cat >"$work/want" <<'WANT'
test_app failed in the order of seed 505; replay it: ONLY='^test_app$' scripts/test-orders 505
test_gui_xvfb failed in the order of seed 77; replay it: ONLY='^test_gui_xvfb$' scripts/test-orders 77
test_model failed in the order of seed 1234; replay it: ONLY='^test_model$' scripts/test-orders 1234
WANT
diff "$work/want" "$work/out" || { echo "FAIL: the replay lines of the main build"; exit 1; }
command="BUILD_DIR=build-fuzz ONLY='^test_model\$' scripts/test-orders 1234"
want="test_model failed in the order of seed 1234; replay it: $command"
sh "$1" "$work/log" build-fuzz | grep -qx "$want" || { echo "FAIL: the build folder is not named"; exit 1; }
