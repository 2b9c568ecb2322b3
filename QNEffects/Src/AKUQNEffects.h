#ifndef AKU_QN_EFFECTS_H
#define AKU_QN_EFFECTS_H

// Called once per context by the host, right after the context is created:
// makes the effects singleton and registers the effects' Lua classes.
void    AKUQNEffectsInit    ();

#endif
