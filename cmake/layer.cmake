# degcalc_layer(): one layer of the house as one library target.
#
#   degcalc_layer(<target> FOLDER <spelling> [PUBLIC_HEADERS h...] [LINKS t...])
#
# Every .cpp of the calling folder belongs to the target (none: a header-only INTERFACE
# library). Headers keep their include spelling "<spelling>/<header>" (for example
# "numbers/arithmetic.hpp"), but each spelling is served from a directory of the build that
# links to just the right files:
#   - the targets that link <target> see only its PUBLIC_HEADERS;
#   - its own sources see all of its headers;
#   - <target>_internals (for the layer's own tests, benchmarks and fuzzers) sees all of them.
# Nothing sees the whole src/, so an include of a layer that is not linked does not compile:
# the build enforces the arrows of the house. LINKS are linked PUBLIC: they are what the
# layer's public headers need as well as its sources.
function(degcalc_layer target)
  cmake_parse_arguments(L "" "FOLDER" "PUBLIC_HEADERS;LINKS" ${ARGN})
  if(NOT L_FOLDER)
    message(FATAL_ERROR "degcalc_layer(${target}): FOLDER is required")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)

  set(public_dir ${CMAKE_BINARY_DIR}/layers/${target}/public)
  set(private_dir ${CMAKE_BINARY_DIR}/layers/${target}/private)
  file(REMOVE_RECURSE ${public_dir} ${private_dir})
  file(MAKE_DIRECTORY ${public_dir}/${L_FOLDER} ${private_dir}/${L_FOLDER})
  foreach(h IN LISTS headers)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${h} ${private_dir}/${L_FOLDER}/${h} SYMBOLIC)
  endforeach()
  foreach(h IN LISTS L_PUBLIC_HEADERS)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${h})
      message(FATAL_ERROR "degcalc_layer(${target}): no public header ${h}")
    endif()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${h} ${public_dir}/${L_FOLDER}/${h} SYMBOLIC)
  endforeach()

  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${public_dir} PRIVATE ${private_dir})
    target_link_libraries(${target} PUBLIC ${L_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${public_dir})
    target_link_libraries(${target} INTERFACE ${L_LINKS})
  endif()

  add_library(${target}_internals INTERFACE)
  target_link_libraries(${target}_internals INTERFACE ${target})
  target_include_directories(${target}_internals INTERFACE ${private_dir})
endfunction()
