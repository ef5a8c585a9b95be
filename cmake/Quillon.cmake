# Project-wide helpers. Each folder's sources are globbed so that adding a file
# needs no edit of a CMakeLists.txt.

# The warnings every target of ours is built with. Whether they stop the build is
# QUILLON_WERROR's business (top-level CMakeLists.txt), not each target's.
set(QUILLON_WARNINGS -Wall -Wextra)

# A sanitizer build that also links the fuzz targets (QUILLON_FUZZ_IN_PLACE, see
# fuzz/CMakeLists.txt) gives the libraries a fuzz target links libFuzzer's coverage
# instrumentation (quillon_library_coverage, called from there), so the fuzz targets
# link the same libraries the tests do instead of copies compiled again. Without
# libFuzzer in the link the instrumentation only counts. The libraries no fuzz target
# links are compiled without it: it would only slow their compile (by a quarter)
# and the tests that run them.
set(QUILLON_LIBRARY_OPTIONS)
if(QUILLON_FUZZ AND QUILLON_FUZZ_IN_PLACE)
  set(QUILLON_LIBRARY_OPTIONS -fsanitize=fuzzer-no-link)
endif()

# Extra compile options of the test and benchmark executables' own sources (not of
# the libraries they exercise). CI's default stage compiles the libraries optimised,
# as a release, and the tests and benchmark mains at -O0: optimising GoogleTest's
# macros was half of that stage's compile time, and CI only builds the benchmarks (a
# developer's build, which runs them, keeps them optimised).
set(QUILLON_TEST_OPTIONS "" CACHE STRING "Extra compile options of the test and benchmark executables' sources (e.g. -O0)")

# quillon_source_paths(<target> <out> <file>...): each file (relative to the calling
# folder) as the absolute path the target lists it under, in <out>; a file that is
# not one of the target's sources stops the configure (the call stack names the caller).
function(quillon_source_paths target out)
  get_target_property(srcs ${target} SOURCES)
  set(paths)
  foreach(f ${ARGN})
    get_filename_component(path ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT path IN_LIST srcs)
      message(FATAL_ERROR "${f} is not a source of ${target}")
    endif()
    list(APPEND paths ${path})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# The sanitizer build compiles the libraries unoptimised (half the build time of -O1),
# but a few sources are where the tests' sweeps spend most of their time: the number
# formatter every shown value goes through and the in-memory tables. With
# QUILLON_HOT_OPTIONS (scripts/test --asan sets -O2) those are compiled optimised,
# each on its own (outside the batches and the precompiled headers, which were made
# unoptimised); the sanitizers check them as before. Empty: nothing changes.
set(QUILLON_HOT_OPTIONS "" CACHE STRING "Compile options of the sources named by quillon_hot_sources (e.g. -O2)")
function(quillon_hot_sources target)
  if(NOT QUILLON_HOT_OPTIONS)
    return()
  endif()
  quillon_source_paths(${target} paths ${ARGN})
  set_source_files_properties(${paths} TARGET_DIRECTORY ${target} PROPERTIES
    COMPILE_OPTIONS "${QUILLON_HOT_OPTIONS}" SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Headers nearly every file of a target includes, compiled once per target: most of
# a build's time is the Qt and test headers read again for every file.
option(QUILLON_PCH "Precompile the common Qt and library headers" ON)
set(QUILLON_PCH_CORE <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QString> <QStringList> <QTimer>
    <QVariant> <algorithm> <array> <cstdint> <functional> <map> <memory> <optional> <span> <string>
    <vector>)
set(QUILLON_PCH_WIDGETS <QAction> <QComboBox> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QPainter>
    <QVBoxLayout> <QWidget>)
# Test executables also read these in most of their batches (the test folders' files,
# their fixtures and the Qt test helpers).
set(QUILLON_PCH_TEST <gtest/gtest.h> <QDir> <QFile> <QFileInfo> <QTemporaryDir> <cmath> <limits> <set>)
set(QUILLON_PCH_WIDGETS_TEST <QAbstractButton> <QApplication> <QCheckBox> <QDialog> <QDoubleSpinBox> <QGroupBox>
    <QKeyEvent> <QMouseEvent> <QPushButton> <QScreen> <QSpinBox> <QTabWidget>)
# The headers are the same in every target of a kind, so each kind's header is
# compiled once, by a small target of its own, and reused by every target of that kind
# (a library, a test executable; with or without widgets): a dozen fewer compiles of
# the Qt headers in a fresh build.
# quillon_pch_holder(<out> [WIDGETS] [TEST] [COVERAGE]): the holder target of that
# kind of precompiled header in <out>, defined on first use. COVERAGE: made with
# QUILLON_LIBRARY_OPTIONS, for the libraries (and fuzz targets) compiled with them; the
# compiler refuses a header made with other instrumentation than the file's.
function(quillon_pch_holder out)
  cmake_parse_arguments(ARG "WIDGETS;TEST;COVERAGE" "" "" ${ARGN})
  set(headers ${QUILLON_PCH_CORE})
  set(kind core)
  set(qt Qt6::Core)
  if(ARG_WIDGETS)
    list(APPEND headers ${QUILLON_PCH_WIDGETS})
    set(kind widgets)
    set(qt Qt6::Widgets)
  endif()
  if(ARG_TEST)
    list(APPEND headers ${QUILLON_PCH_TEST})
    if(ARG_WIDGETS)
      list(APPEND headers ${QUILLON_PCH_WIDGETS_TEST})
    endif()
    string(APPEND kind _test)
  endif()
  if(ARG_COVERAGE)
    string(APPEND kind _coverage)
  endif()
  set(holder quillon_pch_${kind})
  if(NOT TARGET ${holder})
    # The holder is built as its users are (a static library's objects or an
    # executable's), so the compiler accepts its header for them.
    set(src ${CMAKE_BINARY_DIR}/pch/${holder}.cpp)
    if(ARG_TEST)
      file(GENERATE OUTPUT ${src} CONTENT "int main() { return 0; }\n")
      add_executable(${holder} ${src})
      target_link_libraries(${holder} PRIVATE GTest::gtest)
      target_compile_options(${holder} PRIVATE ${QUILLON_TEST_OPTIONS})
    else()
      file(GENERATE OUTPUT ${src} CONTENT "int quillon_pch_holder_${kind}() { return 0; }\n")
      add_library(${holder} STATIC ${src})
    endif()
    if(ARG_COVERAGE)
      target_compile_options(${holder} PRIVATE ${QUILLON_LIBRARY_OPTIONS})
    endif()
    target_link_libraries(${holder} PRIVATE ${qt})
    target_compile_options(${holder} PRIVATE ${QUILLON_WARNINGS})
    set_target_properties(${holder} PROPERTIES EXCLUDE_FROM_ALL ON UNITY_BUILD OFF AUTOMOC OFF)
    target_precompile_headers(${holder} PRIVATE ${headers})
  endif()
  set(${out} ${holder} PARENT_SCOPE)
endfunction()

function(quillon_pch target)
  if(NOT QUILLON_PCH)
    return()
  endif()
  quillon_pch_holder(holder ${ARGN})
  target_precompile_headers(${target} REUSE_FROM ${holder})
  # Every source includes its own moc output (docs/building-and-testing.md, "moc"), so the file
  # that gathers the rest is empty or nearly so: reading the header would be all its work.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                              TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# quillon_library_coverage(<library>): the library compiled with QUILLON_LIBRARY_OPTIONS
# (libFuzzer's coverage), on the precompiled header made with them.
function(quillon_library_coverage target)
  target_compile_options(${target} PRIVATE ${QUILLON_LIBRARY_OPTIONS})
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(reused)
    set(kind)
    if(reused MATCHES "widgets")
      set(kind WIDGETS)
    endif()
    quillon_pch_holder(holder ${kind} COVERAGE)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${holder})
    add_dependencies(${target} ${holder})
  endif()
endfunction()

# Unity builds: each library and test folder is compiled in batches of its .cpp
# files, each batch one translation unit, so the Qt, library and test headers are
# parsed once per batch instead of once per file (most of a cold build's time).
# The batches are CMake's own (build/<folder>/CMakeFiles/<target>.dir/Unity/
# unity_<n>_cxx.cxx); the precompiled headers still apply to each batch.
# Files of one batch share a scope: two files that each define the same name in an
# anonymous namespace, as a static function, or as a macro they do not #undef clash
# ("redefinition of ..." in a file included from unity_<n>_cxx.cxx). Rename one of
# them, or take the file out of the batches with quillon_no_unity (below).
#   -DQUILLON_UNITY=OFF                   every file on its own, for the whole build
#   -DQUILLON_UNITY_BATCH=<n>             files per batch in libraries and test folders
option(QUILLON_UNITY "Compile each library's and test folder's sources in batches (unity build)" ON)
set(QUILLON_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")

function(quillon_unity target)
  if(QUILLON_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                          UNITY_BUILD_BATCH_SIZE ${QUILLON_UNITY_BATCH})
    # GCC takes the .cpp files a batch includes for headers and warns about every
    # test fixture in an anonymous namespace; in a real .cpp that is what it should be.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# quillon_no_unity(<target> [<file>...]): the files (relative to the calling
# folder) are compiled on their own, outside the target's batches; without files the
# whole target is. Call it after the quillon_library/quillon_test that made the
# target, in that folder's CMakeLists.txt, with a comment saying what clashes.
function(quillon_no_unity target)
  if(NOT ARGN)
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    return()
  endif()
  quillon_source_paths(${target} paths ${ARGN})
  set_source_files_properties(${paths} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# quillon_library(<target> [QT <components>] [DEPS <targets>] [EXCLUDE <folders>])
# EXCLUDE: sub-folders (relative to the calling folder) that are libraries of their own.
function(quillon_library target)
  cmake_parse_arguments(ARG "" "" "QT;DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.inc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  foreach(d ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${d}/")
  endforeach()
  add_library(${target} STATIC ${srcs})
  set_property(GLOBAL APPEND PROPERTY QUILLON_LIBRARIES ${target})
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
  quillon_unity(${target})
endfunction()

# quillon_moc_only_if_needed(<target> <sources>...): moc runs for a target only when
# one of its sources declares a Q_OBJECT or Q_GADGET class or includes its own .moc.
# Most test, benchmark and tool executables have none, and their moc step (one compiler
# run for the predefined macros, a scan of every source, an empty file to compile)
# would be a fresh build's only work for them besides their own sources.
function(quillon_moc_only_if_needed target)
  foreach(f ${ARGN})
    if(f MATCHES "\\.(cpp|h)$")
      file(STRINGS ${f} hits REGEX "Q_OBJECT|Q_GADGET|#include \"[^\"]*\\.moc\"" LIMIT_COUNT 1)
      if(hits)
        return()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# quillon_test(<name> [GUI] [NOT_SANITIZED] [DEPS <targets>] [ENV <k=v>...] [ALONE <Suite.Case>...] [COST <n>]
# [SHARDS <n>] [ALONE_SHARDS <n>]): one GoogleTest executable per test folder; every test case becomes its
# own CTest test (with -DQUILLON_TEST_SHARDS=<n>: n CTest tests per executable, each
# running every n-th case in one process; a folder whose cases take several times
# another's names its own count with SHARDS, so that its shards end with the others'). GUI folders get a QApplication (offscreen) and the snapshot helper.
set(QUILLON_TEST_SHARDS 0 CACHE STRING "CTest tests per test executable (0: one per test case)")
# A build with the sanitizers (CMAKE_CXX_FLAGS naming -fsanitize=) runs every test of
# a folder except the cases the folder names UNSANITIZED (gtest patterns): checks of
# where windows lie on the screen and the like, whose code paths other cases already
# run under the sanitizers, and scans of the source text. The build without them runs
# those too. A folder marked NOT_SANITIZED (the program's screens, shell and log
# windows, assembled from the libraries whose own folders the sanitizers test) is
# neither built nor run there: the build without them runs its every case.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(QUILLON_SANITIZED ON)
else()
  set(QUILLON_SANITIZED OFF)
endif()

# CI runs the folders the sanitizer build runs there only (its sanitizer stage), and
# the build without the sanitizers runs the others: with
# -DQUILLON_ONLY_UNSANITIZED_TESTS=ON a build without them neither builds nor runs a
# folder the sanitizer build runs whole (one naming no UNSANITIZED cases).
option(QUILLON_ONLY_UNSANITIZED_TESTS "Build and run only the test folders the sanitizer build does not run whole" OFF)

function(quillon_test name)
  cmake_parse_arguments(ARG "GUI;NOT_SANITIZED" "MAIN;COST;SHARDS;ALONE_SHARDS" "DEPS;ENV;ALONE;UNSANITIZED" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  set(elsewhere OFF)
  if(QUILLON_ONLY_UNSANITIZED_TESTS AND NOT QUILLON_SANITIZED AND NOT ARG_NOT_SANITIZED AND NOT ARG_UNSANITIZED)
    set(elsewhere ON)
  endif()
  # Defined (the folder's own settings name it) but left out of the sanitizer build
  # (or, with QUILLON_ONLY_UNSANITIZED_TESTS, out of the build without them).
  if((QUILLON_SANITIZED AND ARG_NOT_SANITIZED) OR elsewhere)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_compile_options(${name} PRIVATE ${QUILLON_WARNINGS} ${QUILLON_TEST_OPTIONS})
  quillon_moc_only_if_needed(${name} ${srcs})
  # MAIN names another main library (the X server's, quillon_xtestmain).
  if(ARG_MAIN)
    set(main ${ARG_MAIN})
  elseif(ARG_GUI)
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
  quillon_unity(${name})
  # The target quillon_tests builds every test executable and nothing else (the
  # sanitizer stage of CI builds only that).
  if(NOT TARGET quillon_tests)
    add_custom_target(quillon_tests)
  endif()
  if((QUILLON_SANITIZED AND ARG_NOT_SANITIZED) OR elsewhere)
    return()
  endif()
  add_dependencies(quillon_tests ${name})
  # A test folder may name its own platform (the offscreen one with a screen size).
  if(ARG_ENV MATCHES "QT_QPA_PLATFORM=")
    # The folder's platform first: the discovered tests keep only the list's first
    # entry, as the other folders keep only their platform.
    set(env "${ARG_ENV};LC_ALL=C.UTF-8")
  else()
    set(env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${ARG_ENV}")
  endif()
  set(unsanitized)
  set(skipped)
  if(QUILLON_SANITIZED AND ARG_UNSANITIZED)
    set(unsanitized ${ARG_UNSANITIZED})
    list(JOIN unsanitized ":" skipped)
    set(skipped "-${skipped}")
  endif()
  if(QUILLON_TEST_SHARDS GREATER 0)
    # CI: a few processes per executable instead of one per case. Starting a test
    # process (Qt, and under the sanitizers their runtime and the leak check at exit)
    # costs more than most cases themselves.
    # Cases named ALONE measure their own process (its address space, say), so
    # they keep a process of their own.
    set(filter "*")
    # They start with the costliest shards: a process of its own is often a long
    # chain of cases that mostly wait (an X server's), which then waits beside the
    # shards instead of after them.
    # ALONE_SHARDS splits each such chain over that many processes.
    foreach(t ${ARG_ALONE})
      if(ARG_ALONE_SHARDS)
        math(EXPR last_alone "${ARG_ALONE_SHARDS} - 1")
        foreach(i RANGE ${last_alone})
          add_test(NAME ${name}/${t}/${i} COMMAND ${name} --gtest_filter=${t}${skipped})
          set_tests_properties(${name}/${t}/${i} PROPERTIES ENVIRONMENT
            "${env};GTEST_TOTAL_SHARDS=${ARG_ALONE_SHARDS};GTEST_SHARD_INDEX=${i}")
          if(ARG_COST)
            set_tests_properties(${name}/${t}/${i} PROPERTIES COST ${ARG_COST})
          endif()
        endforeach()
      else()
        add_test(NAME ${name}/${t} COMMAND ${name} --gtest_filter=${t}${skipped})
        set_tests_properties(${name}/${t} PROPERTIES ENVIRONMENT "${env}")
        if(ARG_COST)
          set_tests_properties(${name}/${t} PROPERTIES COST ${ARG_COST})
        endif()
      endif()
    endforeach()
    set(negative ${ARG_ALONE} ${unsanitized})
    if(negative)
      list(JOIN negative ":" negative)
      set(filter "*-${negative}")
    endif()
    set(shards ${QUILLON_TEST_SHARDS})
    if(ARG_SHARDS)
      set(shards ${ARG_SHARDS})
    endif()
    math(EXPR last "${shards} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}/shard${i} COMMAND ${name} --gtest_brief=1 --gtest_filter=${filter})
      set_tests_properties(${name}/shard${i} PROPERTIES ENVIRONMENT
        "${env};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
      # CTest starts the costliest first where it has no times of its own yet (a fresh
      # build folder, as in CI): COST is about what one shard takes under the
      # sanitizers, in seconds, so that the longest do not start last and run alone.
      if(ARG_COST)
        set_tests_properties(${name}/shard${i} PROPERTIES COST ${ARG_COST})
      endif()
    endforeach()
  else()
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${skipped}"
      PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()

# Every header compiles on its own: the unity batches and the precompiled headers
# let a file lean on what the files before it, or the common headers, happened to
# include, so a missing #include shows only when the batches move. With
# -DQUILLON_HEADER_CHECK=ON (CI's sanitizer stage, on clang) each library's headers
# are checked alone, each in a file of its own that includes nothing else, without
# the project's precompiled headers, batches or moc. The check only parses
# (cmake/header-check, the check files' compiler launcher): it parses a header
# behind a precompiled Qt header where that provably hides no missing #include, and
# alone otherwise. It is cheapest on clang, whose precompiled headers load lazily.
option(QUILLON_HEADER_CHECK "Compile every library header on its own (a check only)" OFF)
function(quillon_header_check)
  if(NOT QUILLON_HEADER_CHECK)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY QUILLON_LIBRARIES)
  add_custom_target(quillon_header_check ALL)
  set(targets)
  foreach(library ${libraries})
    get_target_property(dir ${library} SOURCE_DIR)
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    set(checks)
    foreach(header ${headers})
      get_filename_component(name ${header} NAME_WE)
      set(check ${CMAKE_BINARY_DIR}/header_check/${library}/${name}.cpp)
      file(GENERATE OUTPUT ${check} CONTENT "#include \"${header}\"\n")
      list(APPEND checks ${check})
    endforeach()
    if(checks)
      set(target ${library}_header_check)
      add_library(${target} OBJECT ${checks})
      # The library's include folders and definitions (its own and those it takes from
      # what it links), not the library itself: linking it would make the check wait
      # for the library and everything beneath it to be built, where it only parses.
      foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
        set_property(TARGET ${target} APPEND PROPERTY ${property} "$<TARGET_PROPERTY:${library},${property}>")
      endforeach()
      target_compile_options(${target} PRIVATE ${QUILLON_WARNINGS})
      set_target_properties(${target} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
      add_dependencies(quillon_header_check ${target})
      list(APPEND targets ${target})
    endif()
  endforeach()
  foreach(target ${targets})
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${PROJECT_SOURCE_DIR}/cmake/header-check;${CMAKE_BINARY_DIR}/header_check/pch")
  endforeach()
endfunction()

# moc with the project's include folders only (cmake/moc-project-includes.in says
# why): every target that runs moc gets the wrapper, once all are defined.
option(QUILLON_MOC_PROJECT_INCLUDES "moc reads only the project's own headers" ON)
function(quillon_moc_project_includes)
  if(NOT QUILLON_MOC_PROJECT_INCLUDES)
    return()
  endif()
  file(READ ${PROJECT_SOURCE_DIR}/cmake/moc-project-includes.in script)
  string(REPLACE "@QUILLON_MOC@" "$<TARGET_FILE:Qt6::moc>" script "${script}")
  string(CONFIGURE "${script}" script @ONLY)
  set(wrapper ${PROJECT_BINARY_DIR}/moc-project-includes)
  file(GENERATE OUTPUT ${wrapper} CONTENT "${script}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        get_target_property(automoc ${t} AUTOMOC)
        if(automoc)
          set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
        endif()
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
endfunction()
