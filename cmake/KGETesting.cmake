include(GoogleTest)

# kge_add_gtest(<target> LIBS <libraries...> [ENVIRONMENT <VAR=value...>]): one
# GoogleTest program made of every .cpp in the calling folder, registered test
# by test with CTest, each run with the given environment. Test programs open
# no sound device (what they play is checked through the audio kit's
# capture), and leaks inside Debian's libraries are not theirs (lsan.supp).
function(kge_add_gtest target)
  cmake_parse_arguments(ARG "" "" "LIBS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE KGE_TEST_SUPPORT_DIR="${PROJECT_SOURCE_DIR}/tests/support/")
  set(environment KAVO_AUDIO_DEVICE=none LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp ${ARG_ENVIRONMENT})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES ENVIRONMENT "${environment}")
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
