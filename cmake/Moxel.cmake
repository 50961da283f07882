# Every directory of the layout is one library target. Sources are globbed so that adding a
# file needs no edit here; the dependencies a target may have are spelled out by its own
# CMakeLists, which is what keeps the direction of dependencies honest.

# Build time. Most of a file's compile time goes to the standard headers and the templates they
# instantiate, again in every file. Two options cut that down, for every target made after this
# point (moxel_precompile_headers, called once at the end of the top-level CMakeLists, gives
# each target its precompiled header):
# - MOXEL_UNITY compiles a library's or a test program's sources in batches, eight files as one.
#   Names a file keeps to itself (in an unnamed namespace or static) must therefore differ from
#   those of the other files of its folder, and a name a test declares inside a case must not
#   be one that another file of its folder declares outside its cases (-Wshadow). A test
#   program's files share most of their compile time (GoogleTest's headers and the simulated
#   desktop's), so batching them cuts the most.
# - MOXEL_PCH precompiles the standard headers (and GoogleTest's, for the tests) once for the
#   whole build, shared by every target.
# Both change what GCC 12 inlines at -O3, and with that where it reports its known false
# positives on std::string code (-Wstringop-overflow, -Wstringop-overread, -Warray-bounds,
# such as on "literal" + std::string); those are off in such a build, where the sanitizer
# build checks the real bounds as the tests run.
option(MOXEL_UNITY "Compile each library's sources in batches" OFF)
option(MOXEL_PCH "Precompile the standard headers (and GoogleTest's) once for every target" OFF)
if((MOXEL_UNITY OR MOXEL_PCH) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND
   CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()
if(MOXEL_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  # A class of one file with a member of a type of that file's unnamed namespace is sound, but
  # GCC warns about it once the file is included into a batch.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()
if(MOXEL_PCH)
  # A precompiled header is used only where the macros match; -pthread, which the threaded
  # libraries ask for, defines one, so every unit is compiled with it.
  add_compile_options(-pthread)
endif()
if(MOXEL_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  # The compiler cache takes units that include a precompiled header only with these; the
  # header's own text is hashed in its place.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The layers, lowest first. Each one's headers are reachable through an include root of its own:
# a folder in the build tree holding links to the layer's source folders under the names the
# code includes them by ("core/geometry.h", "platform/clock.h"). A library is compiled with the
# root of its own layer and those that come with the libraries it links, which may only be
# layers below it, so an include across a forbidden edge is simply not found. The platform's
# interfaces and its simulation share the folder "platform", so that root links the interface
# headers one by one and the simulation has a root of its own. Each capability has a root of its
# own too ("capabilities/notes"), so one capability cannot reach another's headers: only the
# host, which links them all, sees them side by side.
set(MOXEL_LAYERS core ui platform kit packages app sim)
set(MOXEL_LAYER_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

function(moxel_link_layer layer name source)
  get_filename_component(folder ${MOXEL_LAYER_ROOTS}/${layer}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${source} ${MOXEL_LAYER_ROOTS}/${layer}/${name} SYMBOLIC)
endfunction()

function(moxel_make_layer_roots)
  # Made anew on every configuration, so a header that went away is not found through a link
  # that stayed.
  file(REMOVE_RECURSE ${MOXEL_LAYER_ROOTS})
  set(src ${PROJECT_SOURCE_DIR}/sources)
  foreach(layer core ui kit app)
    moxel_link_layer(${layer} ${layer} ${src}/${layer})
  endforeach()
  set(layers ${MOXEL_LAYERS})
  file(GLOB capabilities LIST_DIRECTORIES true ${src}/capabilities/*)
  foreach(capability IN LISTS capabilities)
    if(IS_DIRECTORY ${capability})
      get_filename_component(name ${capability} NAME)
      moxel_link_layer(capabilities/${name} capabilities/${name} ${capability})
      list(APPEND layers capabilities/${name})
    endif()
  endforeach()
  set(MOXEL_LAYERS ${layers} PARENT_SCOPE)
  file(GLOB interfaces CONFIGURE_DEPENDS ${src}/platform/*.h)
  foreach(header IN LISTS interfaces)
    get_filename_component(name ${header} NAME)
    moxel_link_layer(platform platform/${name} ${header})
  endforeach()
  moxel_link_layer(sim platform/sim ${src}/platform/sim)
  file(GLOB packages LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/packages/*)
  foreach(package IN LISTS packages)
    if(IS_DIRECTORY ${package})
      get_filename_component(name ${package} NAME)
      moxel_link_layer(packages ${name} ${package})
    endif()
  endforeach()
endfunction()
moxel_make_layer_roots()

# The layer a folder of sources belongs to, or nothing outside the layers.
function(moxel_layer_of folder out)
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${folder})
  set(layer "")
  if(path MATCHES "^sources/platform/sim(/|$)")
    set(layer sim)
  elseif(path MATCHES "^sources/capabilities/([^/]+)")
    set(layer capabilities/${CMAKE_MATCH_1})
  elseif(path MATCHES "^sources/([^/]+)")
    set(layer ${CMAKE_MATCH_1})
  elseif(path MATCHES "^packages/")
    set(layer packages)
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# The include directories of a target outside the layers: every layer's root.
function(moxel_include_every_layer target scope)
  list(TRANSFORM MOXEL_LAYERS PREPEND ${MOXEL_LAYER_ROOTS}/ OUTPUT_VARIABLE roots)
  target_include_directories(${target} ${scope} ${roots})
endfunction()

# A few files of a folder made a library of their own, which the folder's library leaves out and
# links: a reader of what outside programs write, whose fuzz target then links the reader without
# the rest of its folder. Made before the folder's library; FILES are names in the folder.
#   moxel_part(TARGET FILES file... [DEPS library...] [PRIVATE_DEPS library...])
function(moxel_part target)
  cmake_parse_arguments(ARG "" "" "FILES;DEPS;PRIVATE_DEPS" ${ARGN})
  list(TRANSFORM ARG_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_library(${target} STATIC ${ARG_FILES})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  moxel_layer_of(${CMAKE_CURRENT_SOURCE_DIR} layer)
  target_include_directories(${target} PUBLIC ${MOXEL_LAYER_ROOTS}/${layer})
  set_property(DIRECTORY APPEND PROPERTY MOXEL_PART_FILES ${ARG_FILES})
  set_property(DIRECTORY APPEND PROPERTY MOXEL_PARTS ${target})
endfunction()

# The sources of the current folder that no part holds, and its parts, for the folder's library.
function(moxel_folder_sources sources_out parts_out)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  get_property(held DIRECTORY PROPERTY MOXEL_PART_FILES)
  if(held)
    list(REMOVE_ITEM sources ${held})
  endif()
  get_property(parts DIRECTORY PROPERTY MOXEL_PARTS)
  set(${sources_out} ${sources} PARENT_SCOPE)
  set(${parts_out} ${parts} PARENT_SCOPE)
endfunction()

function(moxel_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  moxel_folder_sources(sources parts)
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${parts} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${parts})
  endif()
  moxel_layer_of(${CMAKE_CURRENT_SOURCE_DIR} layer)
  if(layer)
    target_include_directories(${target} ${scope} ${MOXEL_LAYER_ROOTS}/${layer})
  else()
    moxel_include_every_layer(${target} ${scope})
  endif()
endfunction()

# The layer a test folder belongs to, for `ctest -L <layer>`: the first folder under tests/,
# with the simulation and the run command apart from the platform and the application.
function(moxel_test_layer out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder MATCHES "^platform/sim(/|$)")
    set(layer sim)
  elseif(folder MATCHES "^app/cli(/|$)")
    set(layer cli)
  else()
    string(REGEX REPLACE "/.*" "" layer "${folder}")
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# One GoogleTest program per test directory, made of every *_test.cpp in it. ctest runs each
# program once with all its cases, not a process per case: a process's start (and a sanitizer's)
# costs more than most cases, and a failure's output still names the cases that failed.
function(moxel_tests target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  # A test program's own code is tables and assertions: optimising it further than this costs
  # a third more compile time and saves the run next to nothing, as the code under test is
  # optimised with its libraries.
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -O1)
    # -O1 inlines differently again, and with it GCC 12 reports its false positives on
    # std::vector and std::string code (see above) in the tests of a build made file by file too.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-stringop-overflow -Wno-stringop-overread
        -Wno-array-bounds)
    endif()
  endif()
  moxel_include_every_layer(${target} PRIVATE)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  moxel_test_layer(layer)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0"
    LABELS ${layer})
endfunction()

function(moxel_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  moxel_include_every_layer(${target} PRIVATE)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# A libFuzzer target NAME_fuzz made of its harness, a path from the repository's root, and the
# libraries it reads with (the fuzz build instruments them all); its seed corpus is the folder
# NAME_corpus beside the harness.
#   moxel_fuzz(NAME HARNESS LIBS library...)
function(moxel_fuzz name harness)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_LIBS)
    message(FATAL_ERROR "moxel_fuzz(${name}): a harness and the libraries it links, no sources")
  endif()
  add_executable(${name}_fuzz ${PROJECT_SOURCE_DIR}/${harness})
  moxel_include_every_layer(${name}_fuzz PRIVATE)
  target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name}_fuzz PRIVATE ${ARG_LIBS})
  get_filename_component(folder ${harness} DIRECTORY)
  set_property(GLOBAL APPEND PROPERTY MOXEL_FUZZ_TARGETS "${name} ${folder}/${name}_corpus")
endfunction()

# Gives every C++ target of the build one of two shared precompiled headers: the standard
# headers for the code, and those plus GoogleTest's for the test programs. Targets made with
# plain add_library or add_executable get it as well, so no target is forgotten.
set(MOXEL_PCH_HEADERS <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <filesystem> <fstream> <functional> <limits> <map> <memory> <optional> <set>
  <sstream> <string> <string_view> <system_error> <utility> <variant> <vector>)

function(moxel_targets_in folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS folders)
    moxel_targets_in(${child} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(moxel_precompile_headers)
  if(NOT MOXEL_PCH)
    return()
  endif()
  set(empty ${CMAKE_BINARY_DIR}/moxel_pch.cpp)
  file(WRITE ${empty} "")
  add_library(moxel_pch STATIC ${empty})
  target_precompile_headers(moxel_pch PRIVATE ${MOXEL_PCH_HEADERS})
  if(TARGET GTest::gtest)
    add_library(moxel_pch_tests STATIC ${empty})
    target_link_libraries(moxel_pch_tests PRIVATE GTest::gmock GTest::gtest)
    target_precompile_headers(moxel_pch_tests PRIVATE ${MOXEL_PCH_HEADERS} <gtest/gtest.h>
      <gmock/gmock.h>)
  endif()
  moxel_targets_in(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target MATCHES "^moxel_pch")
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(TARGET moxel_pch_tests AND ("GTest::gtest" IN_LIST libraries OR
                                   "GTest::gtest_main" IN_LIST libraries))
      target_precompile_headers(${target} REUSE_FROM moxel_pch_tests)
    else()
      target_precompile_headers(${target} REUSE_FROM moxel_pch)
    endif()
  endforeach()
endfunction()
