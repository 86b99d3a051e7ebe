# Test helpers: every test runs in its own process (singletons, HOME and PATH changes need it).
if(KESTIME_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# kestime_add_test(<name> SOURCES <files...> LIBS <libs...>)
function(kestime_add_test name)
  if(NOT KESTIME_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    KESTIME_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KESTIME_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KESTIME_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
endfunction()
