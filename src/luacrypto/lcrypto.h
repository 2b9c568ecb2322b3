#ifndef LCRYPTO_H
#define LCRYPTO_H

#include <lua.hpp>

// Digests, HMAC and random bytes over OpenSSL for scripts, as the global table
// "crypto": crypto.digest ( type, text [, raw ]), crypto.digest.new ( type ),
// crypto.hmac ( type, text, key [, raw ]), crypto.hmac.new ( type, key ),
// crypto.rand.bytes ( count ), crypto.rand.pseudo_bytes ( count ).
// Leaves the table on the stack.
extern "C" int luaopen_crypto ( lua_State* L );

#endif
