# LuaJIT, built into this build folder from Debian's source package (fetched
# into build-deps/luajit/ by cmake/install-deps.sh) with the project's patch,
# cmake/luajit.diff: the collector's hooks; ordinary collector steps that pay
# off their debt, where LuaJIT's stop at a fixed amount of work and can let a
# cycle never end, and explicit ones (lua_gc's) that owe what was allocated
# past the threshold; finalizer errors reported instead of rethrown; engine
# objects' own finalizer; a switch that calls only C finalizers, for once
# scripts may no longer run, and then lets no script code run at all;
# collector shrinks that keep their blocks when refused, so a step raises no
# memory error; and stack overflows that reach the error handler
# with their position, found by compiled code too; errors that compiled code
# raises (a memory error on a trace) read the trace's frame, not the
# interpreter's stale one, and a runtime error's message gets its position
# once the trace exit restored the frames, a builtin's refusal its caller's,
# compiled as interpreted; a NaN key leaves the trace, to be refused by the
# interpreter, and so does a length a compiled ffi.new cannot take. The compiler's state also reads from C
# (luaJIT_getmode: its switch, and whether machine code is kept). Machine
# code areas lie below the program's code, out of the C heap's way.
# LuaJIT's own Makefile
# builds it as one static library (the amalgamated build) and its luajit
# program. PREFIX and MULTILIB are Debian's, so package.path and package.cpath
# name Debian's Lua folders.
#
# Gives kge::luajit (headers and library), KGE_LUAJIT_PROGRAM (the built
# luajit program), KGE_LUAJIT_MODULES (the LUA_PATH of LuaJIT's own Lua
# modules, which "luajit -b" needs), and KGE_LUAJIT_LUA_DIR with
# KGE_LUAJIT_LUA_FILES (those modules' files in the built tree, jit.vmdef
# among them, made by luajit_build).

set(KGE_LUAJIT_SOURCE_DIR ${PROJECT_SOURCE_DIR}/build-deps/luajit CACHE PATH
    "Debian's LuaJIT source tree, as cmake/install-deps.sh unpacks it")
set(luajit_stamp ${KGE_LUAJIT_SOURCE_DIR}/.debian-version)
if(NOT EXISTS ${luajit_stamp})
  message(FATAL_ERROR "LuaJIT's source is not in ${KGE_LUAJIT_SOURCE_DIR}: run cmake/install-deps.sh")
endif()

set(luajit_patch ${PROJECT_SOURCE_DIR}/cmake/luajit.diff)
set(luajit_dir ${CMAKE_BINARY_DIR}/luajit)
set(luajit_library ${luajit_dir}/src/libluajit.a)
set(KGE_LUAJIT_PROGRAM ${luajit_dir}/src/luajit)
set(KGE_LUAJIT_MODULES "${luajit_dir}/src/?.lua")
# LuaJIT's own Lua modules in the built tree: the source's, copied with it,
# and jit.vmdef, which the build writes.
set(KGE_LUAJIT_LUA_DIR ${luajit_dir}/src/jit)
file(GLOB luajit_lua_sources RELATIVE ${KGE_LUAJIT_SOURCE_DIR}/src/jit CONFIGURE_DEPENDS
     ${KGE_LUAJIT_SOURCE_DIR}/src/jit/*.lua)
list(REMOVE_ITEM luajit_lua_sources vmdef.lua)
list(TRANSFORM luajit_lua_sources PREPEND ${KGE_LUAJIT_LUA_DIR}/)
set(luajit_vmdef ${KGE_LUAJIT_LUA_DIR}/vmdef.lua)
set(KGE_LUAJIT_LUA_FILES ${luajit_lua_sources} ${luajit_vmdef})

find_program(KGE_MAKE make REQUIRED)
find_program(KGE_PATCH patch REQUIRED)

# The patched tree comes first: the engine's sources compile against its
# headers while LuaJIT builds, and only the links wait for the library.
set(luajit_patched ${luajit_dir}/.patched)
add_custom_command(
  OUTPUT ${luajit_patched}
  BYPRODUCTS ${luajit_lua_sources}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${luajit_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${KGE_LUAJIT_SOURCE_DIR} ${luajit_dir}
  COMMAND ${KGE_PATCH} -p1 --force -s -d ${luajit_dir} -i ${luajit_patch}
  COMMAND ${CMAKE_COMMAND} -E touch ${luajit_patched}
  DEPENDS ${luajit_stamp} ${luajit_patch}
  COMMENT "Patching Debian's LuaJIT source with cmake/luajit.diff"
  VERBATIM)
add_custom_target(luajit_source DEPENDS ${luajit_patched})

# LuaJIT's make takes its jobs from the outer build. Under a Makefile
# generator "$(MAKE)" makes it a sub-make, which the outer make hands its job
# server (one job when the outer make has no -j). Ninja (1.11 here) offers no
# job server and counts the step as one of its jobs: make then runs one job
# at a time, which costs the amalgamated build nothing, as it is one long
# compile after a few short ones (25 s with -j1, 24 s with -j8 on 8 cores).
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(luajit_make "$(MAKE)")
else()
  set(luajit_make ${KGE_MAKE})
endif()
# LuaJIT's make arguments, which bench_collector's stock build shares.
set(KGE_LUAJIT_MAKE_ARGS amalg BUILDMODE=static
    PREFIX=/usr MULTILIB=lib/${CMAKE_LIBRARY_ARCHITECTURE} CC=${CMAKE_C_COMPILER} Q= E=@:)
add_custom_command(
  OUTPUT ${luajit_library} ${KGE_LUAJIT_PROGRAM} ${luajit_vmdef}
  COMMAND ${luajit_make} -s -C ${luajit_dir} ${KGE_LUAJIT_MAKE_ARGS}
  DEPENDS ${luajit_patched}
  COMMENT "Building LuaJIT"
  VERBATIM)
add_custom_target(luajit_build DEPENDS ${luajit_library} ${KGE_LUAJIT_PROGRAM})

# The headers are those of the patched tree; the folder exists before the
# build so that the imported target can name it. A link names the library's
# file, which makes the build.
file(MAKE_DIRECTORY ${luajit_dir}/src)
add_library(kge_luajit STATIC IMPORTED GLOBAL)
set_target_properties(kge_luajit PROPERTIES
  IMPORTED_LOCATION ${luajit_library}
  INTERFACE_INCLUDE_DIRECTORIES ${luajit_dir}/src
  INTERFACE_LINK_LIBRARIES "m;dl")
add_dependencies(kge_luajit luajit_source)
add_library(kge::luajit ALIAS kge_luajit)
