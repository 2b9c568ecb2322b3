#ifndef KGE_SYSTEM_H
#define KGE_SYSTEM_H

#include "zlcore/zl_types.h"

class KGEGlobals;

// Bringing the engine core up and down. The AKU layer calls SystemInit once
// per process, InitGlobals for every context it creates, and SystemFinalize
// once at exit.
namespace kgecore {

void            SystemInit          ();
// Fills a new, empty context made by KGEGlobalsRegistry::Create: the core
// globals, the Lua virtual machine and every engine class.
void            InitGlobals         ( KGEGlobals* globals );
// Destroys every context still alive, then shuts the libraries down.
void            SystemFinalize      ();

// The engine's Lua classes in the order InitGlobals registers them.
u32             CountLuaClasses     ();
const char*     GetLuaClassName     ( u32 index );

} // namespace kgecore

#endif
