# Qt 5 / DTK programs: each program folder holds a static library of its
# testable logic and widgets, a thin main, and offscreen tests.
#
#   kestime_add_qt_library(<name> SOURCES <files...> LIBS <libs...>)
#   kestime_add_qt_program(<name> SOURCES <files...> LIBS <libs...>)
#   kestime_add_gui_test(<name> SOURCES <files...> LIBS <libs...>)
find_package(Qt5 REQUIRED COMPONENTS Core Gui Widgets)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KESTIME_DTKWIDGET REQUIRED IMPORTED_TARGET dtkwidget)
pkg_check_modules(KESTIME_DTKCORE REQUIRED IMPORTED_TARGET dtkcore)

function(kestime_qt_target_properties target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
endfunction()

# The program's widgets and logic, linked by its main and by its tests.
function(kestime_add_qt_library name)
  cmake_parse_arguments(Q "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${Q_SOURCES})
  kestime_qt_target_properties(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${Q_LIBS})
endfunction()

# The installed program: finds the project's shared libraries through its RUNPATH.
function(kestime_add_qt_program name)
  cmake_parse_arguments(Q "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  kestime_qt_target_properties(${name})
  target_link_libraries(${name} PRIVATE ${Q_LIBS} foundation)
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "${KESTIME_PRIVATE_LIBDIR_FULL}")
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# An offscreen GoogleTest program whose main keeps one QApplication alive and
# gives every test process its own HOME and TMPDIR.
function(kestime_add_gui_test name)
  if(NOT KESTIME_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/gui_test_main.cpp)
  kestime_qt_target_properties(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt5::Widgets GTest::gtest Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    KESTIME_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KESTIME_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KESTIME_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp;QT_QPA_PLATFORM=offscreen")
endfunction()
