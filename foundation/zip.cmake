# Unpacking a downloaded dictionary from memory, with its size cap (libzip).
find_package(PkgConfig REQUIRED)
pkg_check_modules(KESTIME_LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_library(kestime_zip STATIC ${CMAKE_CURRENT_LIST_DIR}/zip_unpack.cpp)
target_include_directories(kestime_zip PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kestime_zip PUBLIC foundation PRIVATE PkgConfig::KESTIME_LIBZIP)

kestime_add_test(zip_unpack_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/zip_unpack_test.cpp
  LIBS kestime_zip PkgConfig::KESTIME_LIBZIP)
