# Engine resources, converted at build time from Debian's dictionary packages
# into ${CMAKE_BINARY_DIR}/res (the same layout as the installed
# /usr/share/fcitx-kestime/res), and from the committed test fixture into
# ${CMAKE_BINARY_DIR}/platform/orrery/fixture-res.
find_program(ORRERY_PYTHON /usr/bin/python3 NO_DEFAULT_PATH)
find_program(ORRERY_OPENCC_DICT opencc_dict)
set(ORRERY_TOOL ${CMAKE_CURRENT_SOURCE_DIR}/tools/build_resources.py)
set(RIME_DATA /usr/share/rime-data)
set(OPENCC_DATA /usr/share/opencc)

# orrery_resource_tree(<out-root> <pinyin> <wubi> <stroke> <st-chars> <st-phrases> <ts-chars> <ts-phrases> <outputs-var>)
function(orrery_resource_tree root pinyin wubi stroke st_chars st_phrases ts_chars ts_phrases out_var)
  set(ime ${root}/ime)
  set(pinyin_out ${ime}/ime.lit ${ime}/ime.non-common.lit ${ime}/error_syllable.lit ${ime}/pinyin.map ${ime}/pinyin.map.cor)
  add_custom_command(OUTPUT ${pinyin_out}
    COMMAND ${ORRERY_PYTHON} ${ORRERY_TOOL} pinyin --dict ${pinyin} --out-dir ${ime}
    DEPENDS ${ORRERY_TOOL} ${pinyin} VERBATIM)
  add_custom_command(OUTPUT ${root}/wubi/wubi86.lit
    COMMAND ${ORRERY_PYTHON} ${ORRERY_TOOL} wubi --dict ${wubi} --out ${root}/wubi/wubi86.lit
    DEPENDS ${ORRERY_TOOL} ${wubi} VERBATIM)
  add_custom_command(OUTPUT ${root}/wubi/orr.cfg
    COMMAND ${ORRERY_PYTHON} ${ORRERY_TOOL} orrcfg --out ${root}/wubi/orr.cfg
    DEPENDS ${ORRERY_TOOL} VERBATIM)
  add_custom_command(OUTPUT ${ime}/stroke.map
    COMMAND ${ORRERY_PYTHON} ${ORRERY_TOOL} stroke --dict ${stroke} --weights ${pinyin} --out ${ime}/stroke.map
    DEPENDS ${ORRERY_TOOL} ${stroke} ${pinyin} VERBATIM)
  add_custom_command(OUTPUT ${ime}/simple_trad.lit
    COMMAND ${ORRERY_PYTHON} ${ORRERY_TOOL} tradsimp --st-chars ${st_chars} --st-phrases ${st_phrases}
            --ts-chars ${ts_chars} --ts-phrases ${ts_phrases} --out ${ime}/simple_trad.lit
    DEPENDS ${ORRERY_TOOL} ${st_chars} ${st_phrases} ${ts_chars} ${ts_phrases} VERBATIM)
  add_custom_command(OUTPUT ${ime}/pinyin.sym
    COMMAND ${ORRERY_PYTHON} ${ORRERY_TOOL} symbols --in ${CMAKE_CURRENT_SOURCE_DIR}/data/symbols.txt --out ${ime}/pinyin.sym
    DEPENDS ${ORRERY_TOOL} ${CMAKE_CURRENT_SOURCE_DIR}/data/symbols.txt VERBATIM)
  add_custom_command(OUTPUT ${ime}/english.lit ${ime}/poem.lit
    COMMAND ${ORRERY_PYTHON} ${ORRERY_TOOL} static --out-dir ${ime}
    DEPENDS ${ORRERY_TOOL} VERBATIM)
  set(${out_var} ${pinyin_out} ${root}/wubi/wubi86.lit ${root}/wubi/orr.cfg ${ime}/stroke.map
      ${ime}/simple_trad.lit ${ime}/pinyin.sym ${ime}/english.lit ${ime}/poem.lit PARENT_SCOPE)
endfunction()

# The fixture tree the unit and library tests run on.
set(FIXTURE ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixture)
set(ORRERY_FIXTURE_RES ${CMAKE_BINARY_DIR}/platform/orrery/fixture-res CACHE INTERNAL "")
orrery_resource_tree(${ORRERY_FIXTURE_RES} ${FIXTURE}/pinyin.tsv ${FIXTURE}/wubi.tsv ${FIXTURE}/stroke.tsv
  ${FIXTURE}/st_chars.txt ${FIXTURE}/st_phrases.txt ${FIXTURE}/ts_chars.txt ${FIXTURE}/ts_phrases.txt fixture_files)
add_custom_target(orrery_fixture_resources ALL DEPENDS ${fixture_files})

# The real tree, from the Debian packages (scripts/install-deps.sh installs them).
set(ORRERY_RES ${CMAKE_BINARY_DIR}/res CACHE INTERNAL "")
set(ORRERY_HAVE_DATA OFF CACHE INTERNAL "")
if(ORRERY_PYTHON AND ORRERY_OPENCC_DICT AND EXISTS ${RIME_DATA}/pinyin_simp.dict.yaml
   AND EXISTS ${RIME_DATA}/wubi86.dict.yaml AND EXISTS ${RIME_DATA}/stroke.dict.yaml
   AND EXISTS ${OPENCC_DATA}/STCharacters.ocd2)
  set(ORRERY_HAVE_DATA ON CACHE INTERNAL "")
  set(opencc_txt ${CMAKE_CURRENT_BINARY_DIR}/opencc)
  set(opencc_tables)
  foreach(table STCharacters STPhrases TSCharacters TSPhrases)
    add_custom_command(OUTPUT ${opencc_txt}/${table}.txt
      COMMAND ${CMAKE_COMMAND} -E make_directory ${opencc_txt}
      COMMAND ${ORRERY_OPENCC_DICT} -i ${OPENCC_DATA}/${table}.ocd2 -o ${opencc_txt}/${table}.txt -f ocd2 -t text
      DEPENDS ${OPENCC_DATA}/${table}.ocd2 VERBATIM)
    list(APPEND opencc_tables ${opencc_txt}/${table}.txt)
  endforeach()
  orrery_resource_tree(${ORRERY_RES} ${RIME_DATA}/pinyin_simp.dict.yaml ${RIME_DATA}/wubi86.dict.yaml
    ${RIME_DATA}/stroke.dict.yaml ${opencc_txt}/STCharacters.txt ${opencc_txt}/STPhrases.txt
    ${opencc_txt}/TSCharacters.txt ${opencc_txt}/TSPhrases.txt res_files)
  add_custom_target(orrery_resources ALL DEPENDS ${res_files})
  foreach(f ${res_files})
    if(f MATCHES "/wubi/")
      install(FILES ${f} DESTINATION ${CMAKE_INSTALL_DATADIR}/fcitx-kestime/res/wubi)
    else()
      install(FILES ${f} DESTINATION ${CMAKE_INSTALL_DATADIR}/fcitx-kestime/res/ime)
    endif()
  endforeach()
else()
  message(WARNING "orrery: dictionary packages or /usr/bin/python3 missing (run scripts/install-deps.sh); "
                  "building the engine without its real resources")
endif()
