# Project-wide helpers. Each folder's sources are globbed so that adding a file
# needs no edit of a CMakeLists.txt.

# The warnings every target of ours is built with. Whether they stop the build is
# QUILLON_WERROR's business (top-level CMakeLists.txt), not each target's.
set(QUILLON_WARNINGS -Wall -Wextra)

# Headers nearly every file of a target includes, compiled once per target: most of
# a build's time is the Qt and test headers read again for every file.
option(QUILLON_PCH "Precompile the common Qt and library headers" ON)
set(QUILLON_PCH_CORE <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QString> <QStringList> <QTimer>
    <QVariant> <algorithm> <array> <cstdint> <functional> <map> <memory> <optional> <span> <string>
    <vector>)
set(QUILLON_PCH_WIDGETS <QAction> <QComboBox> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QPainter>
    <QVBoxLayout> <QWidget>)
function(quillon_pch target)
  if(NOT QUILLON_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "WIDGETS;TEST" "" "" ${ARGN})
  set(headers ${QUILLON_PCH_CORE})
  if(ARG_WIDGETS)
    list(APPEND headers ${QUILLON_PCH_WIDGETS})
  endif()
  if(ARG_TEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# quillon_library(<target> [QT <components>] [DEPS <targets>])
function(quillon_library target)
  cmake_parse_arguments(ARG "" "" "QT;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.inc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${target} STATIC ${srcs})
  target_compile_options(${target} PRIVATE ${QUILLON_WARNINGS})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  foreach(c ${ARG_QT})
    target_link_libraries(${target} PUBLIC Qt6::${c})
  endforeach()
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if("Widgets" IN_LIST ARG_QT)
    quillon_pch(${target} WIDGETS)
  else()
    quillon_pch(${target})
  endif()
endfunction()

# quillon_test(<name> [GUI] [DEPS <targets>] [ENV <k=v>...]): one GoogleTest
# executable per test folder; every test case becomes its own CTest test. GUI folders
# get a QApplication (offscreen) and the snapshot helper.
function(quillon_test name)
  cmake_parse_arguments(ARG "GUI" "" "DEPS;ENV" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${QUILLON_WARNINGS})
  if(ARG_GUI)
    set(main quillon_guitestmain)
  else()
    set(main quillon_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock ${main})
  if(ARG_GUI)
    quillon_pch(${name} WIDGETS TEST)
  else()
    quillon_pch(${name} TEST)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${ARG_ENV}")
endfunction()
