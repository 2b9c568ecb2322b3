# Every Debian dependency is found here, once; targets link only what they use.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED)
find_package(GLUT REQUIRED)
find_package(X11 REQUIRED)
find_package(GLEW REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Protobuf REQUIRED)

pkg_check_modules(JANSSON REQUIRED IMPORTED_TARGET jansson)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(CARES REQUIRED IMPORTED_TARGET libcares)
pkg_check_modules(LIBEVENT REQUIRED IMPORTED_TARGET libevent_pthreads)
# the audio kit: sample files (WAV, FLAC, Ogg Vorbis; its headers only, the
# library is opened on first use) and the sound device
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)

# LuaJIT is built here from Debian's source (kge::luajit, KGE_LUAJIT_PROGRAM).
include(${CMAKE_CURRENT_LIST_DIR}/LuaJIT.cmake)
add_library(kge::jansson ALIAS PkgConfig::JANSSON)
add_library(kge::tinyxml ALIAS PkgConfig::TINYXML)
add_library(kge::cares ALIAS PkgConfig::CARES)
add_library(kge::libevent ALIAS PkgConfig::LIBEVENT)
add_library(kge::alsa ALIAS PkgConfig::ALSA)

# The Debian Lua 5.1 modules. Their pkg-config files pull in PUC Lua, so the
# static archives are linked directly and LuaJIT supplies every lua_* symbol.
function(kge_find_lua_module var libname)
  find_library(${var} NAMES lib${libname}.a REQUIRED)
endfunction()
kge_find_lua_module(KGE_LUA_SOCKET_LIB lua5.1-socket)
kge_find_lua_module(KGE_LUA_MIME_LIB lua5.1-mime)
kge_find_lua_module(KGE_LUA_LFS_LIB lua5.1-filesystem)
kge_find_lua_module(KGE_LUA_SQLITE_LIB lua5.1-sql-sqlite3)
kge_find_lua_module(KGE_LUA_CURL_LIB lua5.1-curl)

# LuaSQL brings its own luaL_setfuncs for Lua 5.1, which LuaJIT has too: a
# copy of its archive with that one weakened, so that LuaJIT's is linked.
set(KGE_LUA_SQLITE_LINKED ${CMAKE_BINARY_DIR}/lua-modules/liblua5.1-sql-sqlite3.a)
add_custom_command(
  OUTPUT ${KGE_LUA_SQLITE_LINKED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lua-modules
  COMMAND ${CMAKE_OBJCOPY} --weaken-symbol=luaL_setfuncs ${KGE_LUA_SQLITE_LIB} ${KGE_LUA_SQLITE_LINKED}
  DEPENDS ${KGE_LUA_SQLITE_LIB}
  VERBATIM)
add_custom_target(lua_sqlite_archive DEPENDS ${KGE_LUA_SQLITE_LINKED})
add_library(kge_lua_sqlite STATIC IMPORTED GLOBAL)
set_target_properties(kge_lua_sqlite PROPERTIES IMPORTED_LOCATION ${KGE_LUA_SQLITE_LINKED})
add_dependencies(kge_lua_sqlite lua_sqlite_archive)

add_library(kge_lua_modules INTERFACE)
add_library(kge::lua_modules ALIAS kge_lua_modules)
target_link_libraries(kge_lua_modules INTERFACE
  ${KGE_LUA_SOCKET_LIB} ${KGE_LUA_MIME_LIB} ${KGE_LUA_LFS_LIB}
  kge_lua_sqlite ${KGE_LUA_CURL_LIB}
  SQLite::SQLite3 uslscore kge::luajit)

# The folder holding LuaSocket's Lua-side modules, embedded at build time.
find_path(KGE_LUASOCKET_LUA_DIR socket.lua PATHS /usr/share/lua/5.1 REQUIRED)

if(KGE_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # the tests' HTTPS peer
  pkg_check_modules(LIBEVENT_OPENSSL REQUIRED IMPORTED_TARGET libevent_openssl)
  add_library(kge::libevent_openssl ALIAS PkgConfig::LIBEVENT_OPENSSL)
endif()
if(KGE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
