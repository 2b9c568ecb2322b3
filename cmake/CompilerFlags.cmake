# Flags shared by every target of the project.
add_compile_options(
  -Wall -Wextra -Wno-unused-parameter -Wshadow -Wcast-qual
  -ffp-contract=off        # exact single-precision arithmetic: no fused multiply-add
  -fno-fast-math
)

# zlib's stream input is const.
add_compile_definitions(ZLIB_CONST)

# The test build (cmake/run-tests.sh) takes any warning as an error.
option(KGE_WARNINGS_AS_ERRORS "Build with -Werror" OFF)
if(KGE_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

# The scalar forms of the math lanes (uslscore/math/USSimd.h) instead of
# SSE2, so that a test build runs the forms other targets build.
option(KGE_NO_SIMD "Build the math lanes in their scalar forms" OFF)
if(KGE_NO_SIMD)
  add_compile_definitions(KGE_NO_SIMD)
endif()

if(KGE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KGE_FUZZ needs clang (CC=clang-14 CXX=clang++-14)")
  endif()
  # Every library carries libFuzzer's coverage; only the harnesses link its main.
  set(KGE_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(KGE_SANITIZE)
  set(KGE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                          -fno-omit-frame-pointer)
  add_compile_options(${KGE_SANITIZER_FLAGS})
  add_link_options(${KGE_SANITIZER_FLAGS})
endif()

# ThreadSanitizer brings its own allocator and cannot share a process with
# AddressSanitizer. zl_mem.cpp leaves out its global operator new and delete
# under KGE_TSAN, so the sanitizer's own track every object.
if(KGE_TSAN)
  if(KGE_SANITIZE)
    message(FATAL_ERROR "KGE_TSAN cannot be combined with KGE_SANITIZE or KGE_FUZZ")
  endif()
  set(KGE_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${KGE_TSAN_FLAGS})
  add_link_options(${KGE_TSAN_FLAGS})
  add_compile_definitions(KGE_TSAN)
endif()

# Adds a static library made of every source file in the calling folder and below.
# The folder's parent (src/ or the project root) is the include root, so headers
# are reached as "zlcore/zl_mem.h", "uslscore/system/USClock.h" and so on.
# Platform layers of other systems (a file named Name_win32.cpp and the like)
# are left out: this build is for Linux, whose layers end in _posix.
function(kge_add_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "_(win32|win64|windows|android|ios|osx|macos|apple)\\.(c|cpp)$")
  add_library(${name} STATIC ${sources})
  get_filename_component(include_root ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  target_include_directories(${name} PUBLIC ${include_root})
endfunction()
