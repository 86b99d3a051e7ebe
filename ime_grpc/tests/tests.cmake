# Tests, the hand-driven test programs and the benchmark of the panel IPC.
set(IME_GRPC_TESTS ${CMAKE_CURRENT_LIST_DIR})

add_library(ime_grpc_testsupport INTERFACE)
target_include_directories(ime_grpc_testsupport INTERFACE
  ${IME_GRPC_TESTS} ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(ime_grpc_testsupport INTERFACE ime_grpc_server)

# A server with a recording, echoing dispatcher, and a client to talk to it.
add_executable(ime_ipc_testserver ${IME_GRPC_TESTS}/ime_ipc_testserver.cpp)
target_link_libraries(ime_ipc_testserver PRIVATE ime_grpc_testsupport)
add_executable(ime_ipc_testclient ${IME_GRPC_TESTS}/ime_ipc_testclient.cpp ${IME_GRPC_TESTS}/bound_relay.cpp)
target_link_libraries(ime_ipc_testclient PRIVATE ime_grpc_testsupport)

if(KESTIME_BENCHMARKS)
  add_executable(ime_ipc_bench ${IME_GRPC_TESTS}/ime_ipc_bench.cpp)
  target_link_libraries(ime_ipc_bench PRIVATE ime_grpc_testsupport)
  # Another user's flood of refused requests (tests/e2e/bench_ipc_flood.py).
  add_executable(ime_ipc_flood ${IME_GRPC_TESTS}/ime_ipc_flood.cpp)
  target_link_libraries(ime_ipc_flood PRIVATE ime_grpc_testsupport)
endif()

if(NOT KESTIME_TESTS)
  return()
endif()

kestime_add_test(test_ime_param_convert
  SOURCES ${IME_GRPC_TESTS}/ime_param_convert_test.cpp
  LIBS ime_proto)
# Without HOME the port file follows the password database: the test's is private.
kestime_add_test(test_ime_conf_mgr
  SOURCES ${IME_GRPC_TESTS}/ime_conf_mgr_test.cpp
  LIBS ime_grpc_common kestime_private_home_main)
kestime_add_test(test_procnet_tcp
  SOURCES ${IME_GRPC_TESTS}/procnet_tcp_test.cpp
  LIBS ime_grpc_server)
kestime_add_test(test_peer_listener
  SOURCES ${IME_GRPC_TESTS}/peer_listener_test.cpp
  LIBS ime_grpc_server)
kestime_add_test(test_port_publisher
  SOURCES ${IME_GRPC_TESTS}/port_publisher_test.cpp
  LIBS ime_grpc_server)
kestime_add_test(test_ime_grpc_server
  SOURCES ${IME_GRPC_TESTS}/ime_grpc_server_test.cpp
  LIBS ime_grpc_testsupport)
add_dependencies(test_ime_grpc_server ime_ipc_testclient)
target_compile_definitions(test_ime_grpc_server PRIVATE
  IPC_TESTCLIENT="$<TARGET_FILE:ime_ipc_testclient>")

# An independent client: Debian's Python gRPC with classes generated from the same .proto.
if(TARGET ime_proto_python)
  add_test(NAME ime_ipc_python_client
    COMMAND /usr/bin/python3 ${IME_GRPC_TESTS}/ime_python_client_test.py
      --server $<TARGET_FILE:ime_ipc_testserver>
      --pydir ${CMAKE_CURRENT_BINARY_DIR}/python)
endif()

# The client library of the graphical programs and its timer wheel.
kestime_add_test(test_timewheel
  SOURCES ${IME_GRPC_TESTS}/timewheel_test.cpp
  LIBS ime_grpc_client)
kestime_add_test(test_ime_grpc_client
  SOURCES ${IME_GRPC_TESTS}/ime_grpc_client_test.cpp
  LIBS ime_grpc_client ime_grpc_testsupport)
add_dependencies(test_ime_grpc_client ime_ipc_testserver)
target_compile_definitions(test_ime_grpc_client PRIVATE
  IPC_TESTSERVER="$<TARGET_FILE:ime_ipc_testserver>")

# The client's own tests reach behind its public interface.
add_library(ime_grpc_client_internals INTERFACE)
target_include_directories(ime_grpc_client_internals INTERFACE
  ${PROJECT_SOURCE_DIR}/ime_grpc/grpcclient ${PROJECT_SOURCE_DIR}/ime_grpc/common)
target_link_libraries(ime_grpc_client_internals INTERFACE ime_grpc_client ime_proto foundation)
target_link_libraries(test_timewheel PRIVATE ime_grpc_client_internals)
target_link_libraries(test_ime_grpc_client PRIVATE ime_grpc_client_internals)
# The kernel asked about single sockets, and the panel's check on its answer.
kestime_add_test(test_sockdiag
  SOURCES ${IME_GRPC_TESTS}/sockdiag_test.cpp
  LIBS ime_grpc_server ime_grpc_client_internals)

# A Qt program sees the client through include/ alone.
kestime_add_gui_test(ime_grpc_public_headers_test
  SOURCES ${IME_GRPC_TESTS}/public_headers_test.cpp
  LIBS ime_grpc_client Qt5::Core)
