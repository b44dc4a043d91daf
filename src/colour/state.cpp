#include "colour.h"

DriverPalette gPalette;
// Entries 10..245 are candidates for matching until control 14 changes them.
ColourState gColour{.rampSine = 0,
                    .rampKnee = 0.75f,
                    .gamma = 1.0f,
                    .matchMask = {0xFFFFFC00u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                  0xFFFFFFFFu, 0xFFFFFFFFu, 0x003FFFFFu}};
