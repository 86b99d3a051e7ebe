# Run as a script (cmake -DKESTIME_PCH_FILE=<file.gch> -P <this file>): writes
# <file.gch>.sum, the checksum the compiler cache hashes in place of the
# precompiled header (kestime_precompiled_headers below).
if(CMAKE_SCRIPT_MODE_FILE)
  file(SHA256 ${KESTIME_PCH_FILE} sum)
  file(WRITE ${KESTIME_PCH_FILE}.sum "${sum}\n")
  return()
endif()

# kestime_precompiled_headers(<holder> HEADERS <headers...> [LIBS <libs...>]
#                             [OPTIONS <options...>]): headers that many sources
# include, parsed once per build: <holder> precompiles them with the flags that
# <libs> and <options> give, and a target whose sources are compiled with the
# same flags takes them with kestime_reuse_precompiled_headers(<target>
# <holder>). GCC sets aside a precompiled header made with other flags (the
# build log says so: -Winvalid-pch) and parses the headers as usual. Only
# system headers (<...>) are named, so the precompiled header is the same in
# every clone and the compiler cache shares it, and what includes it.
#
# The compiler cache hashes the precompiled header (a hundred megabytes and
# more) for every source that includes it; with CCACHE_PCH_EXTSUM set
# (scripts/test.sh) it hashes the checksum written beside it once instead.
function(kestime_precompiled_headers holder)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  set(anchor ${PROJECT_BINARY_DIR}/generated/pch/${holder}.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// What ${holder} precompiles is in its cmake_pch.hxx.\n")
  add_library(${holder} OBJECT ${anchor})
  target_link_libraries(${holder} PRIVATE ${P_LIBS})
  target_compile_options(${holder} PRIVATE ${P_OPTIONS})
  target_precompile_headers(${holder} PRIVATE ${P_HEADERS})
  set(gch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${holder}.dir/cmake_pch.hxx.gch)
  add_custom_command(OUTPUT ${gch}.sum
    COMMAND ${CMAKE_COMMAND} -DKESTIME_PCH_FILE=${gch} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${gch}
    VERBATIM)
  add_custom_target(${holder}_checksum DEPENDS ${gch}.sum)
  add_dependencies(${holder}_checksum ${holder})
endfunction()

# kestime_reuse_precompiled_headers(<target> <holder>): <target>'s sources
# include the headers <holder> precompiled, with their checksum in place.
function(kestime_reuse_precompiled_headers target holder)
  target_precompile_headers(${target} REUSE_FROM ${holder})
  add_dependencies(${target} ${holder}_checksum)
endfunction()
