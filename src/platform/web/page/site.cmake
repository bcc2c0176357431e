# The page's static site, build-web/site/: index.html and what it loads (page.js, page.css,
# glyphs.js, degcalc.js and its degcalc.wasm), and degcalc-single.html, the same page in one
# file that also works from file://. Included by src/CMakeLists.txt in a web build, after the
# program's target.
set(page_dir ${CMAKE_CURRENT_LIST_DIR})
set(site_dir ${CMAKE_BINARY_DIR}/site)
set(DEGCALC_PYTHON /usr/bin/python3 CACHE FILEPATH "A Python 3 with PIL (Debian python3-pil)")
set(DEGCALC_PAGE_FONT /usr/share/fonts/pc/Px_IBM_VGA9.ttf CACHE FILEPATH
    "The 9x16 font with every code page 437 glyph that the glyph sheet is made from (fonts-pc)")

# "next key" and the pauses wait through Asyncify; its stack holds the frames from main() to
# the wait (about 2 KB deep here), with room to spare.
set(web_link_options
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_degcalc_web_key_fields,_degcalc_web_key_down
  --post-js ${page_dir}/bridge.js)

function(degcalc_page_program target directory)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME degcalc SUFFIX .js
                        RUNTIME_OUTPUT_DIRECTORY ${directory} LINK_DEPENDS ${page_dir}/bridge.js)
  target_link_options(${target} PRIVATE ${web_link_options} ${ARGN})
endfunction()
degcalc_page_program(degcalc ${site_dir})

# The same program with its wasm inside its JS, for the single-file page.
get_target_property(program_sources degcalc SOURCES)
get_target_property(program_libraries degcalc LINK_LIBRARIES)
get_target_property(program_definitions degcalc COMPILE_DEFINITIONS)
add_executable(degcalc_single ${program_sources})
target_link_libraries(degcalc_single PRIVATE ${program_libraries})
target_compile_definitions(degcalc_single PRIVATE ${program_definitions})
degcalc_page_program(degcalc_single ${CMAKE_BINARY_DIR}/single -sSINGLE_FILE=1)

# The glyph sheet, drawn from the program's own code page 437 table.
add_executable(cp437_table ${page_dir}/cp437_table.cpp)
target_link_libraries(cp437_table PRIVATE degcalc_console)
set(cp437_list ${CMAKE_BINARY_DIR}/page/cp437.txt)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/page)
add_custom_command(OUTPUT ${cp437_list}
  COMMAND sh -c "node --no-experimental-fetch \"$0\" > \"$1\"" $<TARGET_FILE:cp437_table> ${cp437_list}
  DEPENDS cp437_table
  COMMENT "The code page 437 table for the glyph sheet" VERBATIM)
add_custom_command(OUTPUT ${site_dir}/glyphs.js ${site_dir}/glyphs.png
  COMMAND ${DEGCALC_PYTHON} ${page_dir}/glyph_sheet.py ${DEGCALC_PAGE_FONT} ${cp437_list} ${site_dir}
  DEPENDS ${page_dir}/glyph_sheet.py ${cp437_list} ${DEGCALC_PAGE_FONT}
  COMMENT "The glyph sheet from ${DEGCALC_PAGE_FONT}")

set(site_files)
foreach(name index.html page.js page.css)
  add_custom_command(OUTPUT ${site_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${page_dir}/${name} ${site_dir}/${name}
    DEPENDS ${page_dir}/${name})
  list(APPEND site_files ${site_dir}/${name})
endforeach()

add_custom_command(OUTPUT ${site_dir}/degcalc-single.html
  COMMAND ${CMAKE_COMMAND} -DINDEX=${page_dir}/index.html -DCSS=${page_dir}/page.css
          -DGLYPHS=${site_dir}/glyphs.js -DPAGE=${page_dir}/page.js
          -DPROGRAM=${CMAKE_BINARY_DIR}/single/degcalc.js -DOUT=${site_dir}/degcalc-single.html
          -P ${page_dir}/single_page.cmake
  DEPENDS ${page_dir}/single_page.cmake ${page_dir}/index.html ${page_dir}/page.css
          ${page_dir}/page.js ${site_dir}/glyphs.js degcalc_single
  COMMENT "The single-file page")

add_custom_target(site ALL DEPENDS ${site_files} ${site_dir}/glyphs.js ${site_dir}/degcalc-single.html degcalc)
