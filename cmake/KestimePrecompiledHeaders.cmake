# kestime_precompiled_headers(<holder> HEADERS <headers...> [LIBS <libs...>]
#                             [OPTIONS <options...>]): headers that many sources
# include, parsed once per build: <holder> precompiles them with the flags that
# <libs> and <options> give, and a target whose sources are compiled with the
# same flags takes them with target_precompile_headers(<target> REUSE_FROM
# <holder>). GCC sets aside a precompiled header made with other flags (the
# build log says so: -Winvalid-pch) and parses the headers as usual. Only
# system headers (<...>) are named, so the precompiled header is the same in
# every clone and the compiler cache shares it, and what includes it.
function(kestime_precompiled_headers holder)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  set(anchor ${PROJECT_BINARY_DIR}/generated/pch/${holder}.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// What ${holder} precompiles is in its cmake_pch.hxx.\n")
  add_library(${holder} OBJECT ${anchor})
  target_link_libraries(${holder} PRIVATE ${P_LIBS})
  target_compile_options(${holder} PRIVATE ${P_OPTIONS})
  target_precompile_headers(${holder} PRIVATE ${P_HEADERS})
endfunction()
