# The logging library: engine, configuration, file output and the module's opener.
list(APPEND FOUNDATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dongle_log_utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dongle_log_mutex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dongle_log_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dongle_log_cfg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dongle_log_impl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dongle_log_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dongle_log_init.cpp)

# Logs through the module's opener into "$HOME/.cache/tavrin/ime/fcitx-kestime.log".
add_executable(dongle_log_demo ${CMAKE_CURRENT_LIST_DIR}/dongle_log_demo.cpp)
target_link_libraries(dongle_log_demo PRIVATE foundation)

if(KESTIME_BENCHMARKS)
  add_executable(dongle_log_bench ${CMAKE_CURRENT_LIST_DIR}/dongle_log_bench.cpp)
  target_link_libraries(dongle_log_bench PRIVATE foundation)
endif()

if(KESTIME_TESTS)
  # A shared object that logs through foundation; it must export only its own entry.
  add_library(dongle_log_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/tests/dongle_log_probe.cpp)
  target_link_libraries(dongle_log_probe PRIVATE foundation)
  add_test(NAME dongle_log_exports_nothing
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIB=$<TARGET_FILE:dongle_log_probe>
            -P ${CMAKE_CURRENT_LIST_DIR}/tests/check_no_log_exports.cmake)

  kestime_add_test(test_log
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/log_utils_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/log_cfg_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/log_engine_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/log_full_disk_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/log_singleton_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/log_stress_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/log_demo_test.cpp
    LIBS foundation)
  if(TARGET test_log)
    add_dependencies(test_log dongle_log_demo)
    # std::regex trips a false "maybe uninitialized" in GCC 12 with the sanitizers.
    target_compile_options(test_log PRIVATE -Wno-maybe-uninitialized)
    target_compile_definitions(test_log PRIVATE DONGLE_LOG_DEMO="$<TARGET_FILE:dongle_log_demo>")
  endif()
endif()
