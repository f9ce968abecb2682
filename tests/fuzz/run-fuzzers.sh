#!/usr/bin/env bash
# Builds the file-reader fuzz targets (pictures, run-length files, models and the files beside them, material
# libraries) with clang (ASan + UBSan) and runs each for a few seconds, seeded with the fixtures (the hostile ones
# in tests/fixtures/bombs too). FUZZ_SECONDS sets the time per target (default 3). With FUZZ_READER_TESTS=1 the
# same build also makes the reader tests (labelled reader) and runs each of their binaries whole before the
# fuzzing: one sanitizer build serves both. Extra arguments go to cmake's configure step.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-3}
build=${FUZZ_BUILD_DIR:-build-fuzz}
# A crash report needs file and line only: line tables (-g1) instead of full debug info. -O1, as the
# sanitizers' documentation advises: quicker to build under them than -O2, and every run here is short.
CC=clang CXX=clang++ scripts/configure "$build" -DRV_BUILD_FUZZERS=ON -DRV_SANITIZE=ON \
  -DRV_READER_TESTS_ONLY=ON -DRV_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" "$@" >/dev/null
if [ "${FUZZ_READER_TESTS:-0}" = 1 ]; then
  cmake --build "$build" --parallel "$(nproc)"
  # Each reader binary whole, in one process (label whole): a sanitizer reports an error where it happens,
  # whatever ran before in the process, and the instrumented binaries take a second or two to start, which
  # the reader tests would pay one by one. Each test alone, unsanitized, is the main build's run.
  rc=0
  ctest --test-dir "$build" --output-on-failure --test-output-truncation middle --parallel "$(nproc)" \
    --timeout 1200 -L whole | tee "$build/ctest-whole.log" || rc=$?
  if [ "$rc" -ne 0 ]; then
    sh tests/common/replay-orders.sh "$build/ctest-whole.log" "$build"
    echo "the sanitizer build's reader tests failed (exit status $rc); its log is $build/ctest-whole.log"
    exit "$rc"
  fi
fi
# The targets are listed once, where they are made: tests/fuzz/CMakeLists.txt writes a line for each, its name,
# its longest input and the patterns of its seeds.
mapfile -t targets <"$build/tests/fuzz/fuzz-targets.txt"
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/tests/fuzz/fuzz-targets.txt"; exit 1; }
names=()
for line in "${targets[@]}"; do names+=("fuzz_${line%% *}"); done
cmake --build "$build" --parallel "$(nproc)" --target "${names[@]}"
# The targets run side by side, one a processor: each is one process, and on two processors one at a
# time left the other idle. A target's output goes to build-fuzz/fuzz-<name>.log; one that fails leaves a
# mark beside it, and the run fails after all have ended, with each failed target's last lines.
parallel=$(nproc)
rm -f "$build"/fuzz-*.failed
run_target() {
  # Per input at most 10 s and 1 GB: a file that costs more is a bomb, and fails the run.
  "$build/tests/fuzz/fuzz_$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len="$2" \
    -print_final_stats=0 "$3" 2>"$build/fuzz-$1.log" || touch "$build/fuzz-$1.failed"
}
for line in "${targets[@]}"; do
  read -r f max_len patterns <<<"$line"
  # The patterns, unquoted, are globbed; one that finds nothing gives nothing (nullglob).
  # shellcheck disable=SC2206
  seeds=($patterns)
  corpus="$build/fuzz-corpus/$f"
  mkdir -p "$corpus"
  # A target left without seeds would start from nothing: patterns that find no fixture are a mistake.
  [ ${#seeds[@]} -gt 0 ] || { echo "fuzz_$f: no seeds"; exit 1; }
  cp -n "${seeds[@]}" "$corpus"/
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "fuzz_$f: ${seconds}s"
  run_target "$f" "$max_len" "$corpus" &
done
wait
failed=("$build"/fuzz-*.failed)
for mark in "${failed[@]}"; do
  f=$(basename "$mark" .failed)
  echo "${f/fuzz-/fuzz_} failed:"
  tail -40 "$build/$f.log"
done
[ ${#failed[@]} -eq 0 ] || exit 1
