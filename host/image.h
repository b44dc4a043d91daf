// Host images: RGBA pictures loaded from PNG, generated procedurally or read
// back from a window, resampled to texture sizes and written to PNG.
#pragma once

#include <cstdint>
#include <vector>

#include "host/session.h"

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes per pixel
};

// False when the file cannot be read or holds no PNG picture, with the
// reason in HostError().
bool ImageLoadPng(const char* path, Image* image);
// Writes 3-byte RGB rows; the same bytes give the same file on every build.
// False, with the reason in HostError(), when any write fails.
bool WritePngRgb(const char* path, int width, int height, const uint8_t* rgb);

// Area-weighted resampling: each destination pixel averages the source
// region it covers (shrinking) or interpolates between source pixel centres
// (enlarging). Colours are weighted by alpha so transparent pixels add no colour.
Image ImageResampled(const Image& source, int width, int height);

// Procedural pictures, all square of side `size`, deterministic.
Image ImageChecker(int size, int cells, Rgb8 a, Rgb8 b);
Image ImageBricks(int size, Rgb8 brick, Rgb8 mortar);
Image ImageCrate(int size, Rgb8 wood, Rgb8 frame);
// A grate of bars over transparent holes (alpha 0).
Image ImageGrate(int size, int holes, Rgb8 bars);
Image ImageMarble(int size, Rgb8 light, Rgb8 dark);
