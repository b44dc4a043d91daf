// The usage tally: the drawing calls and FrameBegin add what each frame
// covers, material by material and shade level by shade level.
#include <algorithm>

#include "host/palette.h"

// Searches linearly by pointer identity and appends an entry with zero counts on a miss. Use the
// answer before the next call, since appending may move the entries.
MaterialUsage* UsageOf(PaletteUsage* usage, const HostMaterial* material) {
  for (MaterialUsage& m : usage->materials)
    if (m.material == material) return &m;
  usage->materials.push_back(MaterialUsage{material, "", {}});
  return &usage->materials.back();
}

void UsageName(PaletteUsage* usage, const HostMaterial* material, const char* name) {
  UsageOf(usage, material)->name = name;
}

void UsageAddFrame(PaletteUsage* usage, Rgb8 background, double pixels) {
  for (BackgroundUsage& b : usage->backgrounds)
    if (b.colour.red == background.red && b.colour.green == background.green && b.colour.blue == background.blue) {
      b.framePixels += pixels;
      return;
    }
  usage->backgrounds.push_back({background, pixels});
}

void UsageAdd(PaletteUsage* usage, const HostMaterial* material, int32_t shade, bool dithered, double pixels) {
  // The negated test also turns away NaN, and it runs before UsageOf so that an empty draw adds no
  // entry.
  if (!(pixels > 0)) return;
  MaterialUsage* m = UsageOf(usage, material);
  const bool unlit = SlotIsTextured(material->slot) && !(material->record.styleFlags & kStyleLit);
  if (unlit) {
    m->pixels[kUnlitLevel] += pixels;
    return;
  }
  const int32_t clamped = std::clamp<int32_t>(shade, 0, (kShadeLevels - 1) << 16);
  const int level = clamped >> 16;
  // The low 16 bits are the share that goes to the next level: 100 dithered pixels at shade 0x4000
  // give 75 to level 0 and 25 to level 1.
  const double fraction = dithered && level < kShadeLevels - 1 ? (clamped & 0xFFFF) / 65536.0 : 0.0;
  m->pixels[level] += pixels * (1 - fraction);
  if (fraction > 0) m->pixels[level + 1] += pixels * fraction;
}
