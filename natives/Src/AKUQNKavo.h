#ifndef AKU_QN_KAVO_H
#define AKU_QN_KAVO_H

// Called once per context by the host while the context is built, after the
// effects engine and before any script runs.
void    AKUQNKavoInit   ();

#endif
