#!/bin/sh
# Reads a ctest log (run with --output-on-failure) and prints, for each whole shuffled run that failed in
# it (also by a crash or a timeout, which leave the test main no word), its binary, its seed and the one
# command that replays that order; the seed is the run's first line ("Randomizing tests' orders with a seed
# of N"). scripts/test and tests/fuzz/run-fuzzers.sh print these as the last lines of a failed run.
# Usage: replay-orders.sh <ctest log> [<build folder>, when not build]
set -eu
log=$1
build=${2:-build}
prefix=""
[ "$build" = build ] || prefix="BUILD_DIR=$build "
awk -v prefix="$prefix" '
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    name = ""
    if ($0 ~ /\.WholeShuffled .*\*\*\*/) {
      name = $0; sub(/^.*#[0-9]+: /, "", name); sub(/\.WholeShuffled .*/, "", name)
    }
    next
  }
  name != "" && /Randomizing tests. orders with a seed of [0-9]+/ {
    seed = $0; sub(/.*seed of /, "", seed); sub(/[^0-9].*/, "", seed)
    printf "%s failed in the order of seed %s; replay it: %sONLY='"'"'^%s$'"'"' scripts/test-orders %s\n",
           name, seed, prefix, name, seed
    name = ""
  }' "$log" | sort -u
