#ifndef AKU_FMOD_DESIGNER_H
#define AKU_FMOD_DESIGNER_H

// The audio event extension as the host drives it. Init is called once per
// context, after the game natives; Update once per host frame with the
// simulation step; MuteAll silences or restores every playing sound;
// Finalize tears the sound system down at shutdown.
extern "C" {
void    AKUFmodDesignerInit     ();
void    AKUFmodDesignerUpdate   ( float seconds );
void    AKUFmodDesignerMuteAll  ( bool mute );
void    AKUFmodDesignerFinalize ();
}

#endif
