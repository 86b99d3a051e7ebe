# Test helpers: every test runs in its own process (singletons, HOME and PATH changes need it).
if(KESTIME_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(KESTIME_TEST_PATHS_DIR ${PROJECT_BINARY_DIR}/generated/test_paths)
endif()

# kestime_test_header(<file> <what it holds> <MACRO> <value> [<MACRO> <value>...]):
# a generated header of string macros in KESTIME_TEST_PATHS_DIR, for the few
# test sources that need paths of this build. On the command line they would
# reach every object of a test, and the compiler cache could not share those
# between clones in different folders. An unchanged header is not rewritten.
function(kestime_test_header file what)
  set(text "// Generated: ${what}.\n#pragma once\n")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 2 ${last} 2)
    math(EXPR v "${i} + 1")
    string(APPEND text "#define ${ARGV${i}} \"${ARGV${v}}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${KESTIME_TEST_PATHS_DIR}/${file} CONTENT "${text}" @ONLY)
endfunction()

if(KESTIME_TESTS)
  kestime_test_header(kestime_test_paths.h "where this build's sources and outputs are"
    KESTIME_SOURCE_DIR "${PROJECT_SOURCE_DIR}" KESTIME_BINARY_DIR "${PROJECT_BINARY_DIR}")
endif()

# The flags of the tests' own sources (below).
set(KESTIME_TEST_SOURCE_OPTIONS -O0 -fPIC -pthread)
# What nearly every test source includes: GoogleTest and the standard library.
set(KESTIME_TEST_HEADERS <gtest/gtest.h> <algorithm> <atomic> <chrono> <functional> <map> <memory> <mutex>
  <string> <thread> <vector>)
if(KESTIME_TESTS)
  kestime_precompiled_headers(kestime_test_pch HEADERS ${KESTIME_TEST_HEADERS}
    LIBS GTest::gtest Threads::Threads OPTIONS ${KESTIME_TEST_SOURCE_OPTIONS})
endif()

# kestime_test_sources_for_debugging(<target> <holder>): the target's own test
# sources (those in a tests/ folder) are compiled for debugging, -O0, as in a
# Debug build. Optimised with debug information, the expanded assertion macros
# of the tests took most of a build's compile time, for code that runs for
# milliseconds; -Og still spent a fifth more on them than -O0, which also keeps
# every variable for the debugger. Product sources a test compiles in keep the
# build type's flags, so the tests check the code as it ships. The test sources
# are compiled alike whatever their target links, position-independent and
# with -pthread (as Qt's and gRPC's flags would make some of them), so that
# they all take the precompiled headers of <holder>, made with their flags; the
# product sources and the code generated for the target (moc's) parse their
# own headers.
function(kestime_test_sources_for_debugging target holder)
  kestime_reuse_precompiled_headers(${target} ${holder})
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTY SKIP_PRECOMPILE_HEADERS ON)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    get_filename_component(path "${source}" ABSOLUTE)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${path})
    if(path MATCHES "(^|/)tests?/")
      get_source_file_property(options ${source} COMPILE_OPTIONS)
      foreach(option ${KESTIME_TEST_SOURCE_OPTIONS})
        if(NOT option IN_LIST options)
          set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS ${option})
        endif()
      endforeach()
    else()
      set_property(SOURCE ${source} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# kestime_add_test_objects(<name> SOURCES <files...> [LIBS <libs...>]): test
# sources that several test programs link (a main, a fixture, a stand-in for a
# C library call), compiled once for all of them as an object library; a
# program links the objects whole, as it would its own sources.
function(kestime_add_test_objects name)
  if(NOT KESTIME_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${KESTIME_TEST_PATHS_DIR})
  target_link_libraries(${name} PUBLIC ${T_LIBS} GTest::gtest Threads::Threads)
  kestime_test_sources_for_debugging(${name} kestime_test_pch)
endfunction()

# The main of the test programs whose code finds its folders through the
# password database: a private HOME (private_home_main.cpp).
kestime_add_test_objects(kestime_private_home_main SOURCES ${PROJECT_SOURCE_DIR}/tests/support/private_home_main.cpp)

# kestime_add_test(<name> SOURCES <files...> LIBS <libs...>)
function(kestime_add_test name)
  if(NOT KESTIME_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${KESTIME_TEST_PATHS_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  kestime_test_sources_for_debugging(${name} kestime_test_pch)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KESTIME_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
endfunction()

# kestime_add_session_test(<name> SCRIPT <file.py> [GUI] [PARTS <n>] [ARGS <args...>]):
# a test run by Debian's Python that starts a private headless fcitx with the
# build tree's module (tests/e2e/harness/kestime_fcitx.py). GUI tests also get
# nss_wrapper, so the programs they launch see the session's HOME as their
# password-database home. PARTS splits a script whose cases each start their
# own session (its --part) into the tests <name>_1 .. <name>_<n>, so that none
# comes near the time limit on a busy two-core machine. FIXTURES names the
# fixtures of offscreen tests whose files the script reads.
function(kestime_add_session_test name)
  if(NOT KESTIME_TESTS OR NOT TARGET fcitx-kestime-devtree)
    return()
  endif()
  find_program(KESTIME_FCITX_BIN fcitx)
  find_program(KESTIME_XVFB_BIN Xvfb)
  find_program(KESTIME_DBUS_DAEMON_BIN dbus-daemon)
  if(NOT KESTIME_FCITX_BIN OR NOT KESTIME_XVFB_BIN OR NOT KESTIME_DBUS_DAEMON_BIN)
    message(WARNING "fcitx, Xvfb or dbus-daemon missing (run scripts/install-deps.sh): ${name} not registered")
    return()
  endif()
  cmake_parse_arguments(S "GUI" "SCRIPT;PARTS" "ARGS;FIXTURES" ${ARGN})
  set(args --devtree ${KESTIME_DEVTREE} ${S_ARGS})
  if(S_GUI)
    list(APPEND args --nss-wrapper ${KESTIME_NSS_WRAPPER_LIB})
  endif()
  if(KESTIME_SANITIZE)
    # fcitx and Qt are not built with the sanitizers: the runtimes are preloaded
    # so they can load our instrumented code.
    list(APPEND args --preload "${KESTIME_SANITIZER_PRELOAD}")
  endif()
  if(NOT S_PARTS)
    kestime_register_session_test(${name} "${S_FIXTURES}" ${S_SCRIPT} ${args})
    return()
  endif()
  foreach(k RANGE 1 ${S_PARTS})
    kestime_register_session_test(${name}_${k} "${S_FIXTURES}" ${S_SCRIPT} ${args} --part ${k}/${S_PARTS})
  endforeach()
endfunction()

function(kestime_register_session_test name fixtures script)
  add_test(NAME ${name} COMMAND /usr/bin/python3 ${script} ${ARGN})
  if(fixtures)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
  # The scripts import the shared session harness by name. A session test
  # takes seconds to a minute against the unit tests' fraction of a second:
  # its cost makes ctest start it before them even without the timings of a
  # previous run (a fresh build), rather than last with the other cores idle.
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "[1-9][0-9]* failed"
    ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/e2e/harness" COST 30)
endfunction()
