# The crash-dump hook with its own crash handler, the module's settings model
# over "inputmethod.ini" and its environment set-up.
list(APPEND FOUNDATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/crash_handler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dump_tool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kestime_cfg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_env.cpp)

if(KESTIME_TESTS)
  # The dump folder follows the password database: the test's is private.
  kestime_add_test(test_dump_tool
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/dump_tool_test.cpp
    LIBS foundation kestime_private_home_main)

  # The settings file as the graphical programs write it: the real QSettings.
  find_package(Qt5 COMPONENTS Core REQUIRED)
  add_executable(cfg_qsettings_writer ${CMAKE_CURRENT_LIST_DIR}/tests/cfg_qsettings_writer.cpp)
  target_link_libraries(cfg_qsettings_writer PRIVATE Qt5::Core)
  # Without HOME the settings follow the password database: the test's is private.
  kestime_add_test(test_kestime_cfg
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/kestime_cfg_test.cpp
    LIBS foundation kestime_private_home_main)
  add_dependencies(test_kestime_cfg cfg_qsettings_writer)
  target_compile_definitions(test_kestime_cfg PRIVATE
    CFG_QSETTINGS_WRITER="$<TARGET_FILE:cfg_qsettings_writer>")

  # The add-on configuration is read back with fcitx's own parser and description file.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FCITX_CONFIG REQUIRED IMPORTED_TARGET fcitx-config fcitx-utils)
  pkg_get_variable(FCITX_PREFIX fcitx prefix)
  find_file(FCITX_CHTTRANS_DESC fcitx-chttrans.desc
    PATHS ${FCITX_PREFIX}/share/fcitx/configdesc /usr/share/fcitx/configdesc NO_DEFAULT_PATH REQUIRED)
  kestime_add_test(test_module_env
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/module_env_test.cpp
    LIBS foundation PkgConfig::FCITX_CONFIG)
  target_compile_definitions(test_module_env PRIVATE FCITX_CHTTRANS_DESC="${FCITX_CHTTRANS_DESC}")
endif()
