include(GoogleTest)

# kge_add_gtest(<target> LIBS <libraries...> [ENVIRONMENT <VAR=value...>]): one
# GoogleTest program made of every .cpp in the calling folder (and what every
# test program holds, tests/support/TestProgram.cpp, and may run, the start-up
# chunk), registered test by test with CTest, each run with the given
# environment.
function(kge_add_gtest target)
  cmake_parse_arguments(ARG "" "" "LIBS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/TestProgram.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} kgecore_startup GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE KGE_TEST_SUPPORT_DIR="${PROJECT_SOURCE_DIR}/tests/support/")
  set(properties)
  if(ARG_ENVIRONMENT)
    set(properties PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  kge_discover_gtests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ${properties})
endfunction()

# kge_discover_gtests(<target> [options of gtest_discover_tests...]): the
# GoogleTest program's tests registered with CTest test by test, listed as
# the run starts. Listing a sanitizer build's tests on a loaded machine can
# take longer than GoogleTest's default of five seconds, and a listing that
# times out ends the whole run.
function(kge_discover_gtests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${ARGN})
endfunction()

# kge_add_test_folders(): adds every child folder of the calling folder that
# brings its own CMakeLists.txt (tests/<library>/<subsystem>/ mirror the sources).
function(kge_add_test_folders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kge_count_allocations(<target>): the test program counts its heap
# allocations with tests/support/AllocationCounter, its calls of malloc,
# calloc and realloc routed through the counter by the linker.
function(kge_count_allocations target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
  target_link_options(${target} PRIVATE -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc)
endfunction()

# kge_fail_allocations(<target>): the test program refuses chosen heap blocks
# with tests/support/FailingHeap, its calls of malloc routed through it by
# the linker. A program does not both count and fail its blocks.
function(kge_fail_allocations target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/FailingHeap.cpp)
  target_link_options(${target} PRIVATE -Wl,--wrap=malloc)
endfunction()
