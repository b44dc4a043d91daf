// Materials: the MaterialRecord, the primitive slot a material is drawn
// with, and its texture laid out the way that slot's handler family reads it.
//
// Texel layouts by handler family. The affine fast spans read 128 x 128
// texels at 256 coordinate units per texel (so u and v wrap every 32768); the
// perspective spans read 128 x 128 at 512 units per texel; the jittered
// affine, screen-door and smooth-lit affine spans read 256 x 256 at 256 units
// per texel. The family follows from the slot group, the style bits and the
// camera's handler mask, exactly as the polygon slots pick their handler.
#pragma once

#include <cstdint>
#include <vector>

#include "host/image.h"
#include "host/session.h"

// Set A offsets of the primitive slots; set B is 256 bytes further.
enum PrimitiveSlotOffset : int {
  kSlotDots = 64,
  kSlotDotsVertexShade = 68,
  kSlotOutline = 80,
  kSlotOutlineVertexShade = 84,
  kSlotPolyline = 96,
  kSlotPolylineVertexShade = 100,
  kSlotFill = 112,
  kSlotFillSmooth = 116,
  kSlotFillScreenDoor = 120,
  kSlotFillScreenDoorSmooth = 124,
  kSlotTextured = 144,
  kSlotTexturedSmooth = 148,
  kSlotTexturedScreenDoor = 152,
  kSlotTexturedScreenDoorSmooth = 156,
};

// Material style bits.
constexpr uint8_t kStyleLit = 1;
constexpr uint8_t kStylePerspective = 2;
constexpr uint8_t kStyleJittered = 4;
constexpr uint8_t kStyleOutlineGate = 8;

bool SlotIsTextured(int slot);
bool SlotIsSmooth(int slot);  // reads vertex shades rather than the polygon's

struct TexelLayout {
  int size;           // 128 or 256 texels square
  int unitsPerTexel;  // 256 or 512
  int period() const { return size * unitsPerTexel; }  // coordinate units per repetition
};

// handlerMask is 7, or 5 for a camera whose projection has bit 1 set.
TexelLayout TexelLayoutFor(int slot, uint8_t style, int handlerMask);

// The defaults draw a lit, perspective-correct textured material: without
// the perspective bit a textured floor seen at a slant zig-zags at its
// triangles' diagonals (the bit is ignored by the untextured slots and by
// parallel cameras).
struct MaterialSettings {
  int slot = kSlotTextured;
  uint8_t style = kStyleLit | kStylePerspective;
  uint8_t opacity = 255;       // screen-door slots
  Rgb8 colour = {255, 255, 255};  // ramp colour of the untextured slots
  int handlerMask = 7;
};

struct HostMaterial {
  MaterialRecord record{};
  TextureRecord texture{};
  std::vector<uint8_t> texels;
  Image picture;  // the texture before matching, at the layout's size: matched again after a palette change
  int slot = 0;   // 0 until MaterialInit
  TexelLayout layout{};
  Rgb8 colour{};  // the colour asked for: the ramp colour of the untextured slots
};

// False before SessionOpen (the ramp colour comes from the device's
// packColour) or for a slot that is none of the offsets above.
bool MaterialInit(HostSession* session, HostMaterial* material, const MaterialSettings& settings);
// The one call that gives a material its texture: resamples the picture to
// the layout's size, matches it to the palette through the device's
// convertImage (display values, error diffusion) and stores the texels, with
// 0 wherever the picture is more than half transparent. False before
// MaterialInit, for a slot that draws no texture, an empty picture, or when
// the conversion fails.
bool MaterialSetTexture(HostSession* session, HostMaterial* material, const Image& picture);
// Matches the material's picture to the palette again (after setPaletteEntries).
bool MaterialRematch(HostSession* session, HostMaterial* material);
// The device's match of a picture of the material's layout size, as the
// texels MaterialSetTexture stores (without changing the material).
bool MaterialMatchedTexels(HostSession* session, const HostMaterial* material, const Image& picture,
                           std::vector<uint8_t>* texels);

// For the drawing calls: the material was initialised and, for a textured
// slot, has its texture; otherwise false with HostError naming `call` and
// the missing MaterialInit or MaterialSetTexture.
bool MaterialIsReady(const HostSession* session, const HostMaterial* material, const char* call);
