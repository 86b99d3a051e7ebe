# INI documents (read, change, write back atomically with comments kept).
list(APPEND FOUNDATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/inifile.cpp)

if(KESTIME_TESTS)
  # The round-trip test needs a file written by the real QSettings.
  find_package(Qt5 COMPONENTS Core REQUIRED)
  add_executable(qsettings_writer ${CMAKE_CURRENT_LIST_DIR}/tests/qsettings_writer.cpp)
  target_link_libraries(qsettings_writer PRIVATE Qt5::Core)

  kestime_add_test(test_inifile
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/inifile_test.cpp
    LIBS foundation)
  add_dependencies(test_inifile qsettings_writer)
  target_compile_definitions(test_inifile PRIVATE
    QSETTINGS_WRITER="$<TARGET_FILE:qsettings_writer>")
endif()

if(KESTIME_BENCHMARKS)
  add_executable(inifile_bench ${CMAKE_CURRENT_LIST_DIR}/inifile_bench.cpp)
  target_link_libraries(inifile_bench PRIVATE foundation)
endif()
