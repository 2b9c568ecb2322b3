#ifndef AKU_FMOD_DESIGNER_H
#define AKU_FMOD_DESIGNER_H

// The audio event extension as the host drives it. Init is called once per
// context, after the game natives; Update once per host frame with its length.
void    AKUFmodDesignerInit     ();
void    AKUFmodDesignerUpdate   ( float seconds );

#endif
