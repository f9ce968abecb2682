#!/bin/sh
# A test binary's process is set up in one place (common/TestBinary.h): no other test source makes an
# application of the toolkit (QCoreApplication, QGuiApplication, QApplication or the program's
# TMainApplication), on the heap or as an object. Prints each place that does and fails.
# Usage: check-one-application.sh <tests folder>
set -eu
tests=$1
allowed='^(common/NoApplication\.cpp|gui/GuiApplication\.cpp|app/AppApplication\.cpp)$'
kinds='(QCoreApplication|QGuiApplication|QApplication|TMainApplication)'
# "new X(" or "new X{", "make_unique<X>(" or "make_shared<X>(", and "X name(" or "X name{" (an object of
# its own); not "X::" or "X*".
heap="(new[[:space:]]+$kinds[[:space:]]*[({])|(make_(unique|shared)[[:space:]]*<[[:space:]]*$kinds[[:space:]]*>)"
object="(^|[^[:alnum:]_:<])$kinds[[:space:]]+[[:alpha:]_][[:alnum:]_]*[[:space:]]*[({]"
found=$(cd "$tests" && grep -rnE --include='*.cpp' --include='*.h' --exclude-dir=fixtures "($heap)|($object)" . |
  sed 's|^\./||' | awk -F: -v allowed="$allowed" '$1 !~ allowed' | sort || true)
if [ -n "$found" ]; then
  echo "These test sources make an application of their own; the binary's set-up makes it once (common/TestBinary.h):"
  echo "$found"
  exit 1
fi
