#!/bin/sh
# The check that every source finds its tests, on a made-up tree: a test file named after the source (in
# any case, or with an aspect after the name) or a top comment naming test files passes; a source with
# neither, a comment naming a file that is not there (on its first line or a later one, or only in a
# folder below the one named: "*" stays within a name), and a "Tests:" line below the top comment fail,
# each named.
# Usage: check-source-tests-test.sh <check-source-tests.sh>
set -eu
check=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
put() {
  mkdir -p "$(dirname "$work/$1")"
  printf '%s\n' "$2" >"$work/$1"
}

put tests/a/NamedTest.cpp ''
put tests/a/AspectReadTest.cpp ''
put tests/b/LoadCsvTest.cpp ''
put tests/b/OtherOneTest.cpp ''
put tests/b/OtherTwoTest.cpp ''
put src/a/Named.cpp '#include "a/Named.h"'
put src/a/Aspect.cpp '#include "a/Aspect.h"'
put src/a/LoadCSV.cpp '// Read only.'
put src/a/Commented.cpp '// What it does.
// Tests: tests/b/Other*Test.cpp
#include "a/Commented.h"'
put src/a/Continued.cpp '// Tests: tests/a/NamedTest.cpp
// tests/b/OtherOneTest.cpp
// What it does.'
# Faults.
put src/a/Bare.cpp '// What it does.'
put src/a/Stale.cpp '// Tests: tests/a/GoneTest.cpp tests/a/NamedTest.cpp'
put src/a/StaleLater.cpp '// Tests: tests/a/NamedTest.cpp
// tests/b/Gone*Test.cpp'
put tests/c/deeper/MovedTest.cpp ''
put src/a/Moved.cpp '// Tests: tests/c/*Test.cpp'
put src/a/Below.cpp '#include "a/Below.h"
// Tests: tests/a/NamedTest.cpp'

expected='src/a/Bare.cpp: no test file named after it (BareTest.cpp) and no "// Tests:" line in its top comment
src/a/Below.cpp: no test file named after it (BelowTest.cpp) and no "// Tests:" line in its top comment
src/a/Moved.cpp: its top comment names tests/c/*Test.cpp, which matches no file
src/a/Stale.cpp: its top comment names tests/a/GoneTest.cpp, which matches no file
src/a/StaleLater.cpp: its top comment names tests/b/Gone*Test.cpp, which matches no file
5 faults: name a test file after the source, or name its tests in a "// Tests:" line'
rc=0
got=$(sh "$check" "$work") || rc=$?
if [ "$rc" -ne 1 ] || [ "$got" != "$expected" ]; then
  printf 'exit %s, expected 1; said:\n%s\nexpected:\n%s\n' "$rc" "$got" "$expected"
  exit 1
fi
# The tree without its faults passes.
rm "$work"/src/a/Below.cpp "$work"/src/a/Bare.cpp "$work"/src/a/Moved.cpp "$work"/src/a/Stale.cpp "$work"/src/a/StaleLater.cpp
sh "$check" "$work" || { echo "the tree without faults failed"; exit 1; }
echo "the check found each fault and passed the rest"
