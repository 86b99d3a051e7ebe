# Recursive mutex and its scope guard.
list(APPEND FOUNDATION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/thread_mutex.cpp)
kestime_add_test(test_thread_mutex
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/thread_mutex_test.cpp
  LIBS foundation)
