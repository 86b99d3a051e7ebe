# The sp string, path, file and time helpers.
list(APPEND FOUNDATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sp_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sp_split.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sp_wildcard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sp_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sp_version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sp_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sp_exe_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sp_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sp_atomic_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sp_private_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sp_home.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sp_time.cpp)

foreach(t string split convert path time file)
  kestime_add_test(test_sp_${t}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sp_${t}_test.cpp
    LIBS foundation)
endforeach()

# The helpers every part shares, each with the parameters its callers differ in.
foreach(t match_string create_directory read_whole_file atomic_file utf8 home)
  kestime_add_test(sp_${t}_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sp_${t}_test.cpp
    LIBS foundation)
endforeach()
