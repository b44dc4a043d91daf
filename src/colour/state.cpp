#include "colour.h"

DriverPalette gPalette;
ColourState gColour{.rampSine = 0, .rampKnee = 0.75f};
