# Qt 5 / DTK programs: each program folder holds a static library of its
# testable logic and widgets, a thin main, and offscreen tests.
#
#   kestime_add_qt_library(<name> SOURCES <files...> LIBS <libs...>)
#   kestime_add_qt_program(<name> SOURCES <files...> LIBS <libs...> [NO_INSTALL])
#   kestime_add_gui_test(<name> SOURCES <files...> LIBS <libs...> [PROGRAMS <targets...>])
#   kestime_draw_pictures(<out_var> RESOURCE <name> TOOL <target> NAMES <names...>
#                         [PREFIX <folder>] [ALIASES <name> <path>...] [COMMENT <text>])
#
# A program's main installs the crash hook first thing:
#   DumpTool::getInstance()->setAppName("<name>");   // dump_tool.h, from foundation
#
# PROGRAMS: the test depends on those executables and finds each one through
# the macro KESTIME_PROGRAM_<TARGET> (upper case, a C identifier), its full path.
find_package(Qt5 REQUIRED COMPONENTS Core Gui Widgets)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KESTIME_DTKWIDGET REQUIRED IMPORTED_TARGET dtkwidget)
pkg_check_modules(KESTIME_DTKCORE REQUIRED IMPORTED_TARGET dtkcore)

function(kestime_qt_target_properties target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
endfunction()

# The Qt and DTK headers the programs' sources include most, precompiled once
# per build for every program library and main (kestime_precompiled_headers).
# None of them brings a using-directive (as <DTitlebar> and <DLabel> do).
set(KESTIME_QT_HEADERS <QApplication> <QCheckBox> <QComboBox> <QDebug> <QDir> <QFile> <QFileInfo>
  <QHBoxLayout> <QLabel> <QLineEdit> <QMap> <QMouseEvent> <QPushButton> <QSettings> <QString> <QStringList>
  <QTimer> <QVBoxLayout> <QVariant> <QVector> <QWidget> <DDialog> <DPushButton> <functional> <memory>
  <string> <vector>)
kestime_precompiled_headers(kestime_qt_pch HEADERS ${KESTIME_QT_HEADERS}
  LIBS Qt5::Widgets PkgConfig::KESTIME_DTKWIDGET)

# The program's widgets and logic, linked by its main and by its tests.
function(kestime_add_qt_library name)
  cmake_parse_arguments(Q "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${Q_SOURCES})
  kestime_qt_target_properties(${name})
  # The precompiled headers are made with the widgets' flags.
  if(Qt5::Widgets IN_LIST Q_LIBS)
    kestime_reuse_precompiled_headers(${name} kestime_qt_pch)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${Q_LIBS})
endfunction()

# The installed program: links foundation for the crash hook and finds the
# project's shared libraries through its RUNPATH. NO_INSTALL: a test-only program.
function(kestime_add_qt_program name)
  cmake_parse_arguments(Q "NO_INSTALL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  kestime_qt_target_properties(${name})
  kestime_reuse_precompiled_headers(${name} kestime_qt_pch)
  target_link_libraries(${name} PRIVATE ${Q_LIBS} foundation)
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "${KESTIME_PRIVATE_LIBDIR_FULL}")
  # RUNPATH rather than RPATH, so LD_LIBRARY_PATH still wins in tests.
  target_link_options(${name} PRIVATE "-Wl,--enable-new-dtags")
  if(NOT Q_NO_INSTALL)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# What every offscreen GUI test process runs with: the offscreen platform, and
# nss_wrapper preloaded so the test's main can point the password database's
# home at its private HOME. The sanitizer runtimes must come first in LD_PRELOAD.
if(KESTIME_TESTS)
  find_library(KESTIME_NSS_WRAPPER_LIB NAMES nss_wrapper)
  if(NOT KESTIME_NSS_WRAPPER_LIB)
    message(FATAL_ERROR "libnss_wrapper not found (run scripts/install-deps.sh)")
  endif()
  set(KESTIME_SANITIZER_PRELOAD "")
  if(KESTIME_SANITIZE)
    foreach(runtime libasan.so libubsan.so)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      list(APPEND KESTIME_SANITIZER_PRELOAD ${path})
    endforeach()
  endif()
  # Colon-separated, for LD_PRELOAD and for the e2e harness's --preload.
  string(REPLACE ";" ":" KESTIME_SANITIZER_PRELOAD "${KESTIME_SANITIZER_PRELOAD}")
  set(KESTIME_GUI_TEST_PRELOAD "${KESTIME_NSS_WRAPPER_LIB}")
  if(KESTIME_SANITIZER_PRELOAD)
    set(KESTIME_GUI_TEST_PRELOAD "${KESTIME_SANITIZER_PRELOAD}:${KESTIME_NSS_WRAPPER_LIB}")
  endif()
  set(KESTIME_GUI_TEST_ENV
    "KESTIME_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp"
    "QT_QPA_PLATFORM=offscreen"
    "LD_PRELOAD=${KESTIME_GUI_TEST_PRELOAD}")
  set(KESTIME_GUI_TEST_LSAN_OPTIONS "")
  if(KESTIME_SANITIZE)
    # Qt's offscreen platform plugin (its font database) keeps a few hundred
    # bytes of fontconfig to the end. The slow unwinder would see the plugin in
    # those stacks but makes widget tests several times slower: the file names
    # fontconfig as well.
    set(KESTIME_GUI_TEST_LSAN_OPTIONS
      "suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan_qoffscreen.supp:print_suppressions=0")
    list(APPEND KESTIME_GUI_TEST_ENV "LSAN_OPTIONS=${KESTIME_GUI_TEST_LSAN_OPTIONS}")
  endif()
  # Qt's test library puts the build folder on the command line of every
  # object that uses it (for QFINDTESTDATA, which no test here uses); without
  # it the compiler cache shares those objects between clones in other folders.
  find_package(Qt5 REQUIRED COMPONENTS Test)
  get_target_property(qt_test_defs Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER qt_test_defs EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
  set_property(TARGET Qt5::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS ${qt_test_defs})
  # What the GUI tests' main starts itself again with (gui_test_main.cpp).
  kestime_test_header(kestime_gui_test_env.h "the preloads and leak options of the offscreen GUI tests"
    KESTIME_GUI_TEST_PRELOAD "${KESTIME_GUI_TEST_PRELOAD}"
    KESTIME_GUI_TEST_LSAN_OPTIONS "${KESTIME_GUI_TEST_LSAN_OPTIONS}")
  # Every GUI test may look at the texts a window shows (widget_text_check.h).
  add_library(kestime_widget_text_check STATIC ${PROJECT_SOURCE_DIR}/tests/support/widget_text_check.cpp)
  target_link_libraries(kestime_widget_text_check PUBLIC Qt5::Widgets)
  # The GUI tests' own sources take these precompiled, made with their flags.
  kestime_precompiled_headers(kestime_gui_test_pch HEADERS ${KESTIME_TEST_HEADERS} ${KESTIME_QT_HEADERS}
    LIBS GTest::gtest Qt5::Widgets PkgConfig::KESTIME_DTKWIDGET Threads::Threads
    OPTIONS ${KESTIME_TEST_SOURCE_OPTIONS})
  # The main every GUI test program runs (gui_test_main.cpp), compiled once.
  kestime_add_test_objects(kestime_gui_test_main SOURCES ${PROJECT_SOURCE_DIR}/tests/support/gui_test_main.cpp
    LIBS Qt5::Widgets)
endif()

# Pictures drawn at build time and compiled in as Qt resources. The tool (an
# executable target) runs as `<tool> <folder>` and writes <name>.png for every
# name. RESOURCE names the resource file, as in Q_INIT_RESOURCE(<name>) of a
# static library. Each picture is the resource ":/<PREFIX>/<name>.png" (PREFIX
# "images" when not given) unless ALIASES gives it another path, e.g.
# `ALIASES warn img/warn.png` for ":/img/warn.png". <out_var> receives the
# generated sources, for the library that uses the pictures.
function(kestime_draw_pictures out_var)
  cmake_parse_arguments(P "" "RESOURCE;TOOL;PREFIX;COMMENT" "NAMES;ALIASES" ${ARGN})
  if(NOT P_RESOURCE OR NOT P_TOOL OR NOT P_NAMES)
    message(FATAL_ERROR "kestime_draw_pictures: RESOURCE, TOOL and NAMES are required")
  endif()
  if(NOT DEFINED P_PREFIX)
    set(P_PREFIX images)
  endif()
  if(NOT P_COMMENT)
    set(P_COMMENT "Drawing the pictures of ${P_TOOL}")
  endif()
  # The tools share their command line and a few drawings through picturetool.h.
  target_include_directories(${P_TOOL} PRIVATE ${PROJECT_SOURCE_DIR}/appcommon/tools)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/pictures)
  file(MAKE_DIRECTORY ${dir})
  set(qrc ${dir}/${P_RESOURCE}.qrc)
  list(LENGTH P_ALIASES count)
  math(EXPR odd "${count} % 2")
  if(odd)
    message(FATAL_ERROR "kestime_draw_pictures: ALIASES takes pairs of a name and a path")
  endif()
  while(P_ALIASES)
    list(POP_FRONT P_ALIASES name path)
    set(alias_${name} ${path})
  endwhile()
  set(pictures)
  set(entries)
  foreach(name ${P_NAMES})
    list(APPEND pictures ${dir}/${name}.png)
    set(alias ${P_PREFIX}/${name}.png)
    if(DEFINED alias_${name})
      set(alias ${alias_${name}})
    endif()
    string(APPEND entries "    <file alias=\"${alias}\">${name}.png</file>\n")
  endforeach()
  add_custom_command(
    OUTPUT ${pictures}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:${P_TOOL}> ${dir}
    DEPENDS ${P_TOOL}
    COMMENT "${P_COMMENT}"
    VERBATIM)
  # Written through a copy so an unchanged list does not rebuild the resources.
  file(WRITE ${qrc}.in "<RCC>\n  <qresource prefix=\"/\">\n${entries}  </qresource>\n</RCC>\n")
  configure_file(${qrc}.in ${qrc} COPYONLY)
  qt5_add_resources(sources ${qrc})
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

# An offscreen GoogleTest program whose main keeps one QApplication alive and
# gives every test process its own HOME, TMPDIR and password-database home.
function(kestime_add_gui_test name)
  if(NOT KESTIME_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROGRAMS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kestime_qt_target_properties(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${KESTIME_TEST_PATHS_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kestime_gui_test_main kestime_widget_text_check Qt5::Widgets
                                        GTest::gtest Threads::Threads)
  kestime_test_sources_for_debugging(${name} kestime_gui_test_pch)
  foreach(program ${T_PROGRAMS})
    add_dependencies(${name} ${program})
    string(TOUPPER "${program}" macro)
    string(MAKE_C_IDENTIFIER "${macro}" macro)
    target_compile_definitions(${name} PRIVATE KESTIME_PROGRAM_${macro}="$<TARGET_FILE:${program}>")
  endforeach()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  # gtest_discover_tests splits a list given in PROPERTIES, so the environment
  # is set by a file ctest reads after the discovered tests.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${KESTIME_GUI_TEST_ENV}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# kestime_gui_tests_set_up(<fixture> <test names...>): the named offscreen
# tests of this folder's programs write files that session tests read (the
# click targets they measure); session tests that read them require <fixture>,
# so ctest runs these first in any order it picks, and with a session test
# picked alone by -R.
function(kestime_gui_tests_set_up fixture)
  if(NOT KESTIME_TESTS)
    return()
  endif()
  set(fixture_file ${CMAKE_CURRENT_BINARY_DIR}/${fixture}_fixture.cmake)
  file(WRITE ${fixture_file} "set_tests_properties(${ARGN} PROPERTIES FIXTURES_SETUP ${fixture})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${fixture_file})
endfunction()
