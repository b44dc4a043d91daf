// The 8-bit colour tables pinned bit for bit over a handful of settings.
//
// Every cell is first checked against a plain model written from the
// definitions: the ramp colours and lit colours in the stated float and
// integer widths, and a plain search over the candidate list for the nearest
// distance. The model cannot say which of several equally near entries the
// tree answers, so the hashes below pin the rest; they were recorded once
// every cell of every setting passed the model.
//
// A hash that changes names its setting and table. To see the first cell
// that differs, run this test at the last good commit with
// RAMP8_TABLES_REFERENCE=FILE (it writes the tables to FILE when FILE does
// not exist) and then again now: it names every setting's first differing
// cell against FILE.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "colour_fixture.h"

namespace {

using colour_test::ColourFixture;

enum class PaletteKind { kNoSystem, kSystem, kGrey };

struct Setting {
  const char* name;
  uint32_t gamma;  // float bits
  int sine;
  float knee;
  int32_t base[3];  // rampBaseColour, 16.16
  PaletteKind palette;
  uint64_t rampMapHash;
  uint64_t shadeTableHash;
};

constexpr uint32_t kGamma1 = 0x3F800000u, kGamma22 = 0x400CCCCDu;

const Setting kSettings[] = {
    {"gamma 1.0", kGamma1, 0, 0.75f, {0, 0, 0}, PaletteKind::kNoSystem,
     0xCDBEB718BE811B83ull, 0xC01393352E3E401Aull},
    {"gamma 2.2", kGamma22, 0, 0.75f, {0, 0, 0}, PaletteKind::kNoSystem,
     0xE90291DD8ED7376Cull, 0xCEDBB6AC83FF4109ull},
    {"ramp sine", kGamma1, 1, 0.75f, {0, 0, 0}, PaletteKind::kNoSystem,
     0x881C5D4568DC1B1Eull, 0xF0EE7F0F7E705081ull},
    {"gamma 2.2, ramp sine, knee 0.3", kGamma22, 1, 0.3f, {0, 0, 0}, PaletteKind::kNoSystem,
     0x3E96BBF463F9A932ull, 0x5B7AE4E78778CB82ull},
    {"knee 0.9, base colour", kGamma1, 0, 0.9f, {0x4000, 0x8080, 0xFFFF}, PaletteKind::kNoSystem,
     0x445D878B5B853A42ull, 0xD3389AD0227D8672ull},
    {"system palette, gamma 2.2", kGamma22, 0, 0.75f, {0, 0, 0}, PaletteKind::kSystem,
     0x96153F680109EB1Cull, 0x69F0B74706963321ull},
    {"grey palette, every entry a candidate", kGamma1, 0, 0.75f, {0, 0, 0}, PaletteKind::kGrey,
     0xAEB2258B411D0527ull, 0xAE46DB56573D6089ull},
};

// The twenty static colours of a palette display, entries 0..9 and 246..255,
// and a spread of other colours in between, which open copies before it
// writes the initial palette over 10..230 (231..245 keep them).
void LoadSystemPalette() {
  static const uint8_t kStatic[20][3] = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
  };
  for (int i = 0; i < 256; ++i) {
    const int s = i < 10 ? i : i >= 246 ? i - 236 : -1;
    if (s >= 0)
      SetPaletteEntry(i, kStatic[s][0], kStatic[s][1], kStatic[s][2]);
    else
      SetPaletteEntry(i, static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 101 + 7), static_cast<uint8_t>(255 - i));
  }
}

// ---- the plain model ----------------------------------------------------

struct Model {
  float gamma;
  int sine;
  float knee;
  int base[3];
  uint8_t toLinear[256];
  uint8_t linear[256][3];       // of each palette entry
  std::vector<int> candidates;  // index order, duplicates of an earlier linear colour dropped
};

// x(s): s * (1/31) in floats, or the quarter sine in doubles, as a float.
float Position(int s, int sine) {
  if (!sine) return static_cast<float>(s) * (1.0f / 31.0f);
  return static_cast<float>(std::sin(s * (1.0 / 31) * 3.14159265358979323846 * 0.5));
}

// Hue clamped on its bit pattern; p, q, t in floats; bytes truncated from the
// product with 255.0.
void Hsv(float hue, float s, float v, int* rgb) {
  const uint32_t bits = std::bit_cast<uint32_t>(hue);
  if (bits > 0x80000000u) hue = 0.0f;
  if (static_cast<int32_t>(bits) > 0x3F800000) hue = 1.0f;
  const float h6 = hue * 6.0f;
  const int i = static_cast<int>(h6);
  const float f = h6 - static_cast<float>(i);
  const float p = (1.0f - s) * v, q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  float c[3];
  switch (i % 6) {
    case 0: c[0] = v, c[1] = t, c[2] = p; break;
    case 1: c[0] = q, c[1] = v, c[2] = p; break;
    case 2: c[0] = p, c[1] = v, c[2] = t; break;
    case 3: c[0] = p, c[1] = q, c[2] = v; break;
    case 4: c[0] = t, c[1] = p, c[2] = v; break;
    default: c[0] = v, c[1] = p, c[2] = q; break;
  }
  for (int k = 0; k < 3; ++k) rgb[k] = static_cast<int>(static_cast<double>(c[k]) * 255.0);
}

int Blend(int c, int w1, int rest) { return std::min(0xFFFF, c * w1 + rest) >> 8; }

// Shade s of the ramp with this hue and saturation, linear.
void RampColour(const Model& m, float hue, float sat, int s, int* out) {
  const float x = Position(s, m.sine), k = m.knee;
  if (x < k) {
    int c[3];
    Hsv(hue, sat, (0.8f / k) * x, c);
    const int a = static_cast<int>(x * (1.0f / k) * 65536.0f);
    const int w1 = (a + 128) >> 8, w0 = (65664 - a) >> 8;
    for (int ch = 0; ch < 3; ++ch) out[ch] = Blend(c[ch], w1, m.base[ch] * w0);
  } else {
    Hsv(hue, sat - (x - k) * (sat / (1.0f - k)), 0.8f + (0.2f / (1.0f - k)) * (x - k), out);
  }
}

// Palette entry p lit at shade s, linear.
void LitColour(const Model& m, int p, int s, int* out) {
  const float x = Position(s, m.sine), k = m.knee;
  const uint8_t* c = m.linear[p];
  if (x < k) {
    const int a = static_cast<int>(x * (1.0f / k) * 65536.0f);
    const int w1 = (a + 128) >> 8, w0 = (65664 - a) >> 8;
    for (int ch = 0; ch < 3; ++ch) out[ch] = Blend(c[ch], w1, m.base[ch] * w0);
    return;
  }
  const int a = static_cast<int>((x - k) * (1.0f / (1.0f - k)) * 65536.0f);
  const int wc = 65536 - a;
  const int w1 = (wc + 128) >> 8, white = (65664 - wc) & ~0xFF;
  for (int ch = 0; ch < 3; ++ch) out[ch] = Blend(c[ch], w1, white);
}

Model MakeModel(const Setting& setting) {
  Model m;
  m.gamma = std::bit_cast<float>(setting.gamma);
  m.sine = setting.sine;
  m.knee = setting.knee;
  for (int ch = 0; ch < 3; ++ch) {
    const int32_t b = setting.base[ch];
    m.base[ch] = b >= 0xFFFF ? 256 : b <= 0 ? 0 : (b + 128) >> 8;
  }
  m.toLinear[0] = 0;
  for (int i = 1; i < 256; ++i) m.toLinear[i] = static_cast<uint8_t>(std::pow(i * (1.0 / 255), m.gamma) * 255 + 0.5);
  const DriverPalette& palette = Palette();
  for (int i = 0; i < 256; ++i) {
    const uint8_t c[3] = {m.toLinear[palette.red[i]], m.toLinear[palette.green[i]], m.toLinear[palette.blue[i]]};
    std::copy(c, c + 3, m.linear[i]);
    if (GetMatchState(i) != 2) continue;
    bool duplicate = false;
    for (int j : m.candidates) duplicate = duplicate || std::equal(c, c + 3, m.linear[j]);
    if (!duplicate) m.candidates.push_back(i);
  }
  return m;
}

int Distance(const Model& m, int entry, const int* q) {
  int d = 0;
  for (int ch = 0; ch < 3; ++ch) d += (m.linear[entry][ch] - q[ch]) * (m.linear[entry][ch] - q[ch]);
  return d;
}

// Empty when the entry is what the definitions allow for the colour: a
// nearest candidate, or 255 with none; else what is wrong with it.
std::string CheckCell(const Model& m, int entry, const int* colour) {
  if (m.candidates.empty()) return entry == 255 ? "" : "no candidates, yet not 255";
  int best = m.candidates[0];
  for (int c : m.candidates)
    if (Distance(m, c, colour) < Distance(m, best, colour)) best = c;
  const bool candidate = std::find(m.candidates.begin(), m.candidates.end(), entry) != m.candidates.end();
  if (candidate && Distance(m, entry, colour) == Distance(m, best, colour)) return "";
  char text[160];
  std::snprintf(text, sizeof text, "holds %d%s at distance %d from (%d, %d, %d); %d is at %d", entry,
                candidate ? "" : " (not a candidate)", Distance(m, entry, colour), colour[0], colour[1], colour[2],
                best, Distance(m, best, colour));
  return text;
}

// ---- the driver's tables ------------------------------------------------

class PinnedTables : public ColourFixture {
 protected:
  // The tables as open builds them for the setting; false if they cannot be.
  bool Build(const Setting& s) {
    ResetColour();
    for (int ch = 0; ch < 3; ++ch) context_.rampBaseColour[ch] = s.base[ch];
    SetGamma(std::bit_cast<float>(s.gamma));
    if (s.palette == PaletteKind::kGrey) {
      for (int i = 0; i < 256; ++i) SetEntry(i, i, i, i);
      MaskAll();
    } else {
      if (s.palette == PaletteKind::kSystem) LoadSystemPalette();
      LoadInitialPalette();
    }
    SetRampSine(s.sine);
    SetRampKnee(s.knee);
    return AllocateColourTables(8) == 1 && RebuildColourTables() == 1;
  }
  void TearDown() override {
    FreeColourTables();
    ColourFixture::TearDown();
  }
};

uint64_t Hash(const uint8_t* bytes, int count) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  for (int i = 0; i < count; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
  return h;
}

constexpr int kShadeCells = kShadeRows * 256;

// The worked definitions, cell by cell: every RampMap entry shows its ramp
// colour and every ShadeTable entry its lit entry as near as any candidate.
TEST_F(PinnedTables, EveryCellIsANearestEntryOfItsDefinedColour) {
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(Build(s));
    const Model m = MakeModel(s);
    const uint8_t* map = RampMap();
    for (int ramp = 0; ramp < kRampSlots / 32; ++ramp) {
      const bool grey = ramp == kGreyRamp / 32;
      const float hue = grey ? -1.0f : static_cast<float>(ramp / 4) * (1.0f / 36.0f);
      const float sat = grey ? 0.0f : static_cast<float>(ramp % 4 + 1) * 0.25f;
      for (int j = 0; j < 32; ++j) {
        int colour[3];
        RampColour(m, hue, sat, j, colour);
        const int slot = ramp * 32 + ((ramp & 1) ? 31 - j : j);
        const std::string wrong = CheckCell(m, map[slot], colour);
        ASSERT_EQ(wrong, "") << "RampMap " << slot << " (ramp " << ramp << ", shade " << j << ")";
      }
    }
    const uint8_t* shade = ShadeTable();
    for (int row = 0; row < kShadeRows; ++row) {
      for (int p = 0; p < 256; ++p) {
        int colour[3];
        LitColour(m, p, row, colour);
        const std::string wrong = CheckCell(m, shade[row * 256 + p], colour);
        ASSERT_EQ(wrong, "") << "ShadeTable row " << row << ", entry " << p;
      }
    }
  }
}

// Bit for bit, including the ties the model leaves open.
TEST_F(PinnedTables, HashesOfEverySetting) {
  const char* referencePath = std::getenv("RAMP8_TABLES_REFERENCE");
  std::FILE* reference = referencePath ? std::fopen(referencePath, "rb") : nullptr;
  std::FILE* record = referencePath && !reference ? std::fopen(referencePath, "wb") : nullptr;
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(Build(s));
    const uint8_t* map = RampMap();
    const uint8_t* shade = ShadeTable();
    const uint64_t mapHash = Hash(map, kRampSlots), shadeHash = Hash(shade, kShadeCells);
    std::printf("[ tables   ] %-40s RampMap 0x%016llX ShadeTable 0x%016llX\n", s.name,
                static_cast<unsigned long long>(mapHash), static_cast<unsigned long long>(shadeHash));
    EXPECT_EQ(mapHash, s.rampMapHash) << "RampMap";
    EXPECT_EQ(shadeHash, s.shadeTableHash) << "ShadeTable";
    if (record) {
      std::fwrite(map, 1, kRampSlots, record);
      std::fwrite(shade, 1, kShadeCells, record);
    }
    if (reference) {
      std::vector<uint8_t> was(kRampSlots + kShadeCells);
      ASSERT_EQ(std::fread(was.data(), 1, was.size(), reference), was.size()) << "reference too short";
      for (int i = 0; i < kRampSlots + kShadeCells; ++i) {
        const int now = i < kRampSlots ? map[i] : shade[i - kRampSlots];
        if (now == was[i]) continue;
        if (i < kRampSlots)
          ADD_FAILURE() << "first difference: RampMap " << i << " (ramp " << i / 32 << ") was " << int(was[i])
                        << ", is " << now;
        else
          ADD_FAILURE() << "first difference: ShadeTable row " << (i - kRampSlots) / 256 << ", entry "
                        << (i - kRampSlots) % 256 << " was " << int(was[i]) << ", is " << now;
        break;
      }
    }
  }
  if (record) std::fclose(record);
  if (reference) std::fclose(reference);
}

}  // namespace
