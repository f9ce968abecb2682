# rv_precompile(<target> [QT] [TEST] [HEADERS <header>...]): the heavy third-party headers a target's files
# include, parsed once for the target instead of once a file: gtest's (TEST), Qt's widgets' (QT) and any named.
# Parsing them took about half of a test file's or a widget file's compile. Each file still includes what it uses; a build with
# RV_PRECOMPILED_HEADERS=OFF shows one that does not.
option(RV_PRECOMPILED_HEADERS "Precompile gtest's and Qt's headers for the targets that include them" ON)
set(RV_QT_PRECOMPILED
    <QAction> <QApplication> <QCheckBox> <QDialog> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMouseEvent>
    <QPainter> <QPushButton> <QString> <QTimer> <QToolButton> <QWidget>)
function(rv_precompile target)
  cmake_parse_arguments(P "QT;TEST" "" "HEADERS" ${ARGN})
  if(NOT RV_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers)
  if(P_TEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  if(P_QT)
    list(APPEND headers ${RV_QT_PRECOMPILED})
    if(P_TEST)
      list(APPEND headers <QTest>)
    endif()
  endif()
  list(APPEND headers ${P_HEADERS})
  target_precompile_headers(${target} PRIVATE ${headers})
  # clang stamps a header's time into it, which a copy from the compiler cache would not match.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()
