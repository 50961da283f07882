# Every directory of the layout is one library target. Sources are globbed so that adding a
# file needs no edit here; the dependencies a target may have are spelled out by its own
# CMakeLists, which is what keeps the direction of dependencies honest.

set(MOXEL_INCLUDE_ROOTS ${PROJECT_SOURCE_DIR}/sources ${PROJECT_SOURCE_DIR}/packages)

function(moxel_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${MOXEL_INCLUDE_ROOTS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${MOXEL_INCLUDE_ROOTS})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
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
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# A libFuzzer target NAME_fuzz made of its harness and the sources it reads with, all paths
# from the repository's root; its seed corpus is the folder NAME_corpus beside the harness.
#   moxel_fuzz(NAME HARNESS SOURCE... [LIBS library...])
function(moxel_fuzz name harness)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(sources ${PROJECT_SOURCE_DIR}/${harness})
  foreach(source IN LISTS ARG_UNPARSED_ARGUMENTS)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/${source})
  endforeach()
  add_executable(${name}_fuzz ${sources})
  target_include_directories(${name}_fuzz PRIVATE ${MOXEL_INCLUDE_ROOTS})
  target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name}_fuzz PRIVATE ${ARG_LIBS})
  get_filename_component(folder ${harness} DIRECTORY)
  set_property(GLOBAL APPEND PROPERTY MOXEL_FUZZ_TARGETS "${name} ${folder}/${name}_corpus")
endfunction()
