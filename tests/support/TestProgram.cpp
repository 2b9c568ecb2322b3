// Linked into every test program.
#include "support/LibraryLeaks.h"

#include <cstdlib>

namespace {

// Test programs open no sound device: what they play is checked through the
// audio kit's capture. The environment can still name one.
[[ maybe_unused ]] const bool sNoSoundDevice = setenv ( "KAVO_AUDIO_DEVICE", "none", 0 ) == 0;

} // namespace
