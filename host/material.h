// Materials: the MaterialRecord, the primitive slot a material is drawn
// with, and its texture laid out the way that slot's handler reads it.
//
// The slots (kSlotDots ... kSlotTexturedScreenDoorSmooth, set A offsets;
// set B is kSetBOffset further), the style bits (kStyleLit ...) and the
// texel layout a textured slot reads for a style (TexelLayoutFor: it follows
// from the slot, the style bits and the camera's handler mask, exactly as
// the polygon slots pick their handler) are the driver's contract, in
// entry/contract.h.
#pragma once

#include <cstdint>
#include <vector>

#include "entry/contract.h"
#include "host/image.h"
#include "host/session.h"

inline bool SlotIsTextured(int slot) { return PrimitiveAt(slot) == PrimitiveKind::kTextured; }
// Reads vertex shades rather than the polygon's.
inline bool SlotIsSmooth(int slot) {
  return SlotFeaturesAt(slot) & (SlotFeature::kSmooth | SlotFeature::kVertexShaded);
}
inline bool SlotIsScreenDoor(int slot) { return SlotFeaturesAt(slot) & SlotFeature::kScreenDoor; }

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
bool MaterialIsReady(const HostMaterial* material, const char* call);
