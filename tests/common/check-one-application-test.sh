#!/bin/sh
# The one-application check on a made-up tree: the three set-up files and code that only uses the
# application pass; an application made on the heap (by new, in parentheses or braces, or by
# make_unique or make_shared) or as an object, of each kind, fails, each named.
# Usage: check-one-application-test.sh <check-one-application.sh>
set -eu
check=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
put() {
  mkdir -p "$(dirname "$work/$1")"
  printf '%s\n' "$2" >"$work/$1"
}

put common/NoApplication.cpp 'void SetUpTestBinary(const char*) {}'
put gui/GuiApplication.cpp 'void SetUpTestBinary(const char* a) { new QApplication(argc, argv); }'
put app/AppApplication.cpp 'void SetUpTestBinary(const char* a) { new TMainApplication(argc, argv); }'
put app/UsesTest.cpp 'QWidget* w = QApplication::activeModalWidget();
auto* app = dynamic_cast<TMainApplication*>(QCoreApplication::instance());
QApplication::processEvents();
std::unique_ptr<QApplication> kept;'
put fixtures/made/Tool.cpp 'QApplication app(argc, argv);'
sh "$check" "$work" >"$work/out" 2>&1 || { cat "$work/out"; echo "FAIL: a clean tree fails"; exit 1; }

put app/HeapTest.cpp 'void E() { new QApplication(argc, argv); }'
put app/xvfb/Support.h 'inline void R() { if (!qApp) new  TMainApplication (argc, argv); }'
put gui/ObjectTest.cpp 'int main() { QGuiApplication app(argc, argv); }'
put utility/BraceTest.cpp 'static QCoreApplication core{argc, argv};'
put gui/HeapBraceTest.cpp 'auto* made = new QApplication{argc, argv};'
put gui/UniqueTest.cpp 'auto app = std::make_unique<QApplication>(argc, argv);'
put raster/SharedTest.cpp 'auto app = std::make_shared< QGuiApplication >(argc, argv);'
if sh "$check" "$work" >"$work/out" 2>&1; then
  echo "FAIL: the check passes applications made by tests"
  exit 1
fi
status=0
for place in app/HeapTest.cpp:1: app/xvfb/Support.h:1: gui/ObjectTest.cpp:1: utility/BraceTest.cpp:1: \
  gui/HeapBraceTest.cpp:1: gui/UniqueTest.cpp:1: raster/SharedTest.cpp:1:; do
  grep -q "^$place" "$work/out" || { echo "FAIL: $place not named"; status=1; }
done
for kept in common/NoApplication gui/GuiApplication app/AppApplication app/UsesTest fixtures/; do
  if grep -q "^$kept" "$work/out"; then echo "FAIL: $kept named"; status=1; fi
done
[ $status -eq 0 ] || cat "$work/out"
exit $status
