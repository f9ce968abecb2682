#!/bin/sh
# check-source-tests.sh <root>: from every .cpp under <root>/src its tests can be found. Either a test file
# under <root>/tests is named after it (<Name>Test.cpp in any case, or <Name><Aspect>Test.cpp), or its top
# comment names them: a line "// Tests: <pattern>..." of files under tests/ by their paths from <root>,
# "*" standing for any part of a name, the patterns going on over the comment lines after it that start
# with "tests/". Every pattern a top comment names matches a file, so a renamed or removed test file
# fails here too. Prints each source that breaks the rule and exits 1; exits 0 when none does.
set -eu
cd "$1"
# One awk over every source: a process per file would make the check cost seconds.
sources=$(mktemp)
trap 'rm -f "$sources"' EXIT
find src -name '*.cpp' | LC_ALL=C sort >"$sources"
find tests -type f ! -path 'tests/fixtures/*' | LC_ALL=C awk -v list="$sources" '
  # The glob as an anchored regular expression: "*" any part of a name, every other character itself.
  function regex(glob,   out, i, c) {
    out = "^"
    for (i = 1; i <= length(glob); i++) {
      c = substr(glob, i, 1)
      if (c == "*") out = out "[^/]*"
      else if (c ~ /[][\\.^$+?(){}|]/) out = out "\\" c
      else out = out c
    }
    return out "$"
  }
  function matches(pattern,   re, f) {
    re = regex(pattern)
    for (f in files) if (f ~ re) return 1
    return 0
  }
  function named(base,   f, n) {
    for (f in files) {
      n = f
      sub(/.*\//, "", n)
      if (n !~ /Test\.cpp$/) continue
      if (tolower(n) == tolower(base "Test.cpp") || index(n, base) == 1) return 1
    }
    return 0
  }
  function fault(text) {
    print text
    faults++
  }
  { files[$0] = 1 }
  END {
    while ((getline src < list) > 0) {
      base = src
      sub(/.*\//, "", base)
      sub(/\.cpp$/, "", base)
      found = 0
      going = 0
      count = 0
      while ((getline line < src) > 0) {
        if (line !~ /^\/\//) break
        if (line ~ /^\/\/ Tests: /) {
          going = 1
          found = 1
          line = substr(line, 11)
        } else if (going && line ~ /^\/\/ tests\//) {
          line = substr(line, 4)
        } else {
          going = 0
          continue
        }
        n = split(line, words, " ")
        for (i = 1; i <= n; i++) {
          count++
          if (!matches(words[i])) fault(src ": its top comment names " words[i] ", which matches no file")
        }
      }
      close(src)
      if (found && count == 0) fault(src ": its \"// Tests:\" line names no file")
      if (!found && !named(base))
        fault(src ": no test file named after it (" base "Test.cpp) and no \"// Tests:\" line in its top comment")
    }
    if (faults > 0) {
      print faults " faults: name a test file after the source, or name its tests in a \"// Tests:\" line"
      exit 1
    }
  }'
