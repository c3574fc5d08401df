# Shared build rules: warnings, sanitizers, and one library per folder.

set(XC_WARNINGS -Wall -Wextra)
# GCC 12 at -O3 reports overlaps and out-of-bounds copies inside std::string's operator+ and
# std::vector's insert that cannot happen (known false positives of its inliner). The -O3 build
# (benchmarks) drops those four there; every other build keeps them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND XC_WARNINGS $<$<CONFIG:Release>:-Wno-restrict> $<$<CONFIG:Release>:-Wno-array-bounds>
       $<$<CONFIG:Release>:-Wno-stringop-overflow> $<$<CONFIG:Release>:-Wno-stringop-overread>)
endif()
if(XC_WERROR)
  list(APPEND XC_WARNINGS -Werror)
endif()

if(XC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(PkgConfig REQUIRED)

# The layer order, written once in cmake/layers.txt. A library may link only layers below it.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt XC_LAYERS REGEX "^[a-z_]+$")

# xc_check_layers(<name> [SAME_OK] <targets...>): a configure error when a target of a layer
# above <name>'s layer (or of the same layer, unless SAME_OK) is among the targets; other targets,
# such as system libraries, pass.
function(xc_check_layers name)
  cmake_parse_arguments(ARG "SAME_OK" "" "" ${ARGN})
  list(FIND XC_LAYERS ${name} own)
  if(own EQUAL -1)
    return()
  endif()
  foreach(dep IN LISTS ARG_UNPARSED_ARGUMENTS)
    # A library outside the layer folders (a tool's library that tests use as a fixture) names
    # the layer it stands on.
    set(layer ${dep})
    if(TARGET ${dep})
      get_target_property(declared ${dep} XC_LAYER)
      if(declared)
        set(layer ${declared})
      endif()
    endif()
    list(FIND XC_LAYERS ${layer} other)
    if(other EQUAL -1)
      continue()
    endif()
    if(other GREATER own OR (other EQUAL own AND NOT ARG_SAME_OK))
      message(FATAL_ERROR "${name} may not link ${dep}: cmake/layers.txt lists ${layer} above ${name}")
    endif()
  endforeach()
endfunction()
find_package(Threads REQUIRED)

# xc_library(<name> [DEPS <targets...>])
# Builds every .cpp below the calling folder (tests, benchmarks and fuzz targets live elsewhere)
# into one static library. The repository root is the include root: #include "engine/object.h".
function(xc_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  xc_check_layers(${name} ${ARG_DEPS})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    # A folder whose code has not been written yet still gives its dependants a target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${XC_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

# xc_executable(<name> SOURCES <files...> DEPS <targets...>)
function(xc_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${XC_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} Threads::Threads)
endfunction()

find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
