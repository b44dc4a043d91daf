/*
 * Builds the records a drawing call reads and fills their texels from a picture. MaterialInit
 * comes first and fixes the texel layout; MaterialSetTexture then resamples the picture to that
 * layout and has MaterialMatchedTexels convert it through the device. The unmatched picture is
 * kept, so MaterialRematch can run the same path after a palette change. The record points at the
 * texture beside it, and that at the texel vector, so a copied HostMaterial still points into the
 * one it came from.
 */
#include "material.h"

#include <cstring>

#include "host/error.h"

bool MaterialInit(HostSession* session, HostMaterial* material, const MaterialSettings& settings) {
  if (!SessionIsOpen(session, "MaterialInit")) return false;
  // A set A offset: the drawing calls choose the set.
  if (PrimitiveAt(settings.slot) == PrimitiveKind::kNone || (SlotFeaturesAt(settings.slot) & SlotFeature::kSetB))
    return HostFail("MaterialInit: %d is not a primitive slot (kSlotDots ... kSlotTexturedScreenDoorSmooth)",
                    settings.slot);
  std::memset(&material->record, 0, sizeof material->record);
  std::memset(&material->texture, 0, sizeof material->texture);
  material->texels.clear();
  material->picture = Image{};
  material->slot = settings.slot;
  material->layout = TexelLayoutFor(settings.slot, settings.style, settings.handlerMask);
  material->colour = settings.colour;
  material->record.opacity = settings.opacity;
  material->record.styleFlags = settings.style;
  material->record.colour = SessionRampSlot(session, settings.colour);
  material->record.texture = &material->texture;
  return true;
}

bool MaterialIsReady(const HostMaterial* material, const char* call) {
  if (!material || material->slot == 0) return HostFail("%s: the material was not initialised: call MaterialInit first", call);
  // Clearing the texture record in MaterialInit nulls its texels, so a material initialised again
  // fails here until it is given a texture again.
  if (SlotIsTextured(material->slot) && (!material->record.texture || !material->record.texture->texels))
    return HostFail("%s: the material's slot %d draws a texture and it has none: call MaterialSetTexture first", call,
                    material->slot);
  return true;
}

bool MaterialMatchedTexels(HostSession* session, const HostMaterial* material, const Image& image,
                           std::vector<uint8_t>* texels) {
  const int size = material->layout.size;
  std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
  // Drops alpha, since the device gets 24-bit pixels. The image must already be size x size:
  // nothing here checks it.
  for (size_t p = 0; p < static_cast<size_t>(size) * size; ++p) std::memcpy(&rgb[p * 3], &image.rgba[p * 4], 3);

  RasterRecord source{};
  source.pixels = rgb.data();
  source.width = size;
  source.height = size;
  source.depth = 24;
  source.stride = size * 3;
  RasterRecord converted{};
  DeviceRecord* device = SessionDevice(session);
  constexpr int kDiffuse = 1, kDisplayValues = 2;
  if (!device->convertImage(&source, &converted, kDiffuse | kDisplayValues) || !converted.pixels)
    return HostFail("MaterialSetTexture: convertImage answered NULL for %d x %d", size, size);

  // Room for the larger layout whatever this one is, so that a handler
  // reading the other layout (a camera whose handler mask differs from the
  // one the material was made for) stays inside the block.
  texels->assign(256 * 256, 0);
  for (int y = 0; y < size; ++y) {
    // Rows are found by the converted image's own stride, which need not equal the width.
    const uint8_t* row = converted.pixels + static_cast<ptrdiff_t>(y) * converted.stride;
    for (int x = 0; x < size; ++x) {
      // Texels are packed without row padding: at size 128, x 3 and y 2 give 2 * 128 + 3 = 259.
      // The same index finds the pixel's alpha, where 127 makes a hole and 128 does not.
      const size_t p = static_cast<size_t>(y) * size + x;
      // Texel 0 is transparent in every handler; the palette match never
      // answers it (entries 0..9 are the system's), so only holes are 0.
      (*texels)[p] = image.rgba[p * 4 + 3] < 128 ? 0 : row[x];
    }
  }
  // Only after the loop, which still reads the device's pixels.
  device->releaseImagePixels(&converted);
  return true;
}

bool MaterialSetTexture(HostSession* session, HostMaterial* material, const Image& picture) {
  if (!SessionIsOpen(session, "MaterialSetTexture")) return false;
  if (material->slot == 0) return HostFail("MaterialSetTexture: the material was not initialised: call MaterialInit first");
  const int size = material->layout.size;
  if (size == 0) return HostFail("MaterialSetTexture: the material's slot %d draws no texture", material->slot);
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4)
    return HostFail("MaterialSetTexture: the picture is empty (%d x %d)", picture.width, picture.height);
  // A material's own picture already has the layout's size, so a rematch doesn't resample it again
  // and blur it.
  const Image image = (picture.width == size && picture.height == size) ? picture
                                                                         : ImageResampled(picture, size, size);
  // A failed conversion returns before the texels are touched, so the material keeps its former
  // texture.
  if (!MaterialMatchedTexels(session, material, image, &material->texels)) return false;
  // Taken afresh each time, as refilling the vector may move its storage.
  material->texture.texels = material->texels.data();
  if (&picture != &material->picture) material->picture = image;
  return true;
}

bool MaterialRematch(HostSession* session, HostMaterial* material) {
  // Having no picture counts as success, so untextured materials can be passed too.
  return material->picture.width == 0 || MaterialSetTexture(session, material, material->picture);
}
