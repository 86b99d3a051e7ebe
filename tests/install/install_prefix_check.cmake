# Installs the build three ways and checks that every file follows the prefix:
#   1. DESTDIR=<work>/guard, --prefix /stage: everything under <work>/guard/stage
#      (an absolute destination would show up beside it, never in the real system);
#   2. --prefix <work>/prefix: the same files, every path reported inside the prefix;
#   3. DESTDIR=<work>/destdir with the configured prefix: the same files, and with
#      fcitx's prefix the add-on where fcitx reads add-ons.
# Inputs: BUILD_DIR WORK_DIR INSTALL_PREFIX ADDON_DIR FCITX_PREFIX FCITX_LIBDIR EXPECTED
cmake_minimum_required(VERSION 3.18)
foreach(var BUILD_DIR WORK_DIR INSTALL_PREFIX ADDON_DIR FCITX_PREFIX FCITX_LIBDIR EXPECTED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install check: ${var} not given")
  endif()
endforeach()
string(REPLACE "," ";" EXPECTED "${EXPECTED}")

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# install_into(<output var> <env assignments or -> <cmake --install args...>)
function(install_into out env)
  set(cmd ${CMAKE_COMMAND} --install ${BUILD_DIR} ${ARGN})
  if(NOT env STREQUAL "-")
    set(cmd ${CMAKE_COMMAND} -E env ${env} ${cmd})
  endif()
  execute_process(COMMAND ${cmd} RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install check: `${cmd}` failed (${rc}):\n${stdout}\n${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
endfunction()

# files_below(<output var> <folder>): the files and links below the folder, relative, sorted.
function(files_below out dir)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# only_below(<files> <folder prefix> <what>): fails listing the files outside the folder.
function(only_below files below what)
  set(outside)
  foreach(f ${files})
    string(FIND "${f}" "${below}/" at)
    if(NOT at EQUAL 0)
      list(APPEND outside ${f})
    endif()
  endforeach()
  if(outside)
    string(REPLACE ";" "\n  " outside "${outside}")
    message(FATAL_ERROR "install check: ${what} put files outside ${below}:\n  ${outside}")
  endif()
endfunction()

function(same_files a b what)
  if(NOT a STREQUAL b)
    string(REPLACE ";" "\n  " a "${a}")
    string(REPLACE ";" "\n  " b "${b}")
    message(FATAL_ERROR "install check: ${what} installed other files.\nstaged:\n  ${a}\nthis one:\n  ${b}")
  endif()
endfunction()

# 1. The guard: nothing can escape DESTDIR.
set(guard ${WORK_DIR}/guard)
install_into(unused "DESTDIR=${guard}" --prefix /stage)
files_below(guard_files ${guard})
if(NOT guard_files)
  message(FATAL_ERROR "install check: nothing installed")
endif()
only_below("${guard_files}" stage "--prefix /stage with DESTDIR")
files_below(staged ${guard}/stage)

# 2. --prefix alone, as the issue's `cmake --install build --prefix /tmp/stage`.
set(prefix ${WORK_DIR}/prefix)
install_into(log - --prefix ${prefix})
string(REGEX MATCHALL "-- (Installing|Up-to-date): [^\n]*" lines "${log}")
set(reported)
foreach(line ${lines})
  string(REGEX REPLACE "^-- (Installing|Up-to-date): " "" path "${line}")
  list(APPEND reported ${path})
endforeach()
only_below("${reported}" ${prefix} "--prefix")
files_below(prefixed ${prefix})
same_files("${staged}" "${prefixed}" "--prefix")
foreach(f ${EXPECTED})
  if(NOT EXISTS ${prefix}/${f} AND NOT IS_SYMLINK ${prefix}/${f})
    message(FATAL_ERROR "install check: ${f} missing below the prefix ${prefix}")
  endif()
endforeach()

# 3. DESTDIR with the configured prefix, as packagers do.
set(destdir ${WORK_DIR}/destdir)
install_into(unused "DESTDIR=${destdir}")
files_below(dest_files ${destdir})
string(REGEX REPLACE "^/+" "" prefix_rel "${INSTALL_PREFIX}")
only_below("${dest_files}" ${prefix_rel} "DESTDIR")
files_below(dest_prefixed ${destdir}/${prefix_rel})
same_files("${staged}" "${dest_prefixed}" "DESTDIR")
if(INSTALL_PREFIX STREQUAL FCITX_PREFIX)
  foreach(f ${FCITX_LIBDIR}/fcitx/fcitx-kestime.so ${FCITX_PREFIX}/share/fcitx/addon/fcitx-kestime.conf
            ${FCITX_PREFIX}/share/fcitx/inputmethod/kestime.conf)
    if(NOT EXISTS ${destdir}${f})
      message(FATAL_ERROR "install check: ${f} not where fcitx reads it (below DESTDIR ${destdir})")
    endif()
  endforeach()
endif()

list(LENGTH staged count)
message(STATUS "install check: ${count} files, all inside the prefix; add-on in ${ADDON_DIR}")
file(REMOVE_RECURSE ${WORK_DIR})
