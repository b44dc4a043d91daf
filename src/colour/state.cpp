/*
 * Holds the one colour state that the ramp, palette and table code shares.
 */
#include "internal.h"

ColourState gColour;

const DriverPalette& Palette() { return gColour.palette; }

void SetPalette(const DriverPalette& palette) { gColour.palette = palette; }

void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
  gColour.palette.red[index] = red;
  gColour.palette.green[index] = green;
  gColour.palette.blue[index] = blue;
}

void ResetColour() {
  // Blocks are freed first, because the assignment below overwrites their pointers.
  ReleaseColourMatching();
  FreeColourTables();
  gColour = ColourState{};
}
