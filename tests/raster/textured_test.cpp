// The affine textured handlers, the HandlerTable and the polygon slots,
// checked pixel by pixel on guarded buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/handlers.h"
#include "raster/polygon.h"
#include "textured_canvas.h"

namespace {

using textured_test::Canvas;
using textured_test::kDitherX;
using textured_test::kDitherY;
using textured_test::Polygon;
using textured_test::ShadeEntry;
using textured_test::Texture;

enum class Light { kUnlit, kFlat, kSmooth };
enum class DepthRule { kNone, kUpperHalfTieDraws, kStrict };

struct Handler {
  const char* name;
  TriangleHandler routine;
  Light light;
  bool jitter, screenDoor;
  DepthRule depth;
};

constexpr DepthRule kNone = DepthRule::kNone, kUpper = DepthRule::kUpperHalfTieDraws, kStrict = DepthRule::kStrict;
const Handler kHandlers[] = {
    {"AffineUnlit", AffineUnlit, Light::kUnlit, false, false, kNone},
    {"AffineFlat", AffineFlat, Light::kFlat, false, false, kNone},
    {"AffineUnlitDepth", AffineUnlitDepth, Light::kUnlit, false, false, kUpper},
    {"AffineFlatDepth", AffineFlatDepth, Light::kFlat, false, false, kUpper},
    {"AffineJitterUnlit", AffineJitterUnlit, Light::kUnlit, true, false, kNone},
    {"AffineJitterFlat", AffineJitterFlat, Light::kFlat, true, false, kNone},
    {"AffineJitterUnlitDepth", AffineJitterUnlitDepth, Light::kUnlit, true, false, kStrict},
    {"AffineJitterFlatDepth", AffineJitterFlatDepth, Light::kFlat, true, false, kStrict},
    {"AffineUnlitScreenDoor", AffineUnlitScreenDoor, Light::kUnlit, false, true, kNone},
    {"AffineFlatScreenDoor", AffineFlatScreenDoor, Light::kFlat, false, true, kNone},
    {"AffineUnlitScreenDoorDepth", AffineUnlitScreenDoorDepth, Light::kUnlit, false, true, kStrict},
    {"AffineFlatScreenDoorDepth", AffineFlatScreenDoorDepth, Light::kFlat, false, true, kStrict},
    {"AffineSmooth", AffineSmooth, Light::kSmooth, false, false, kNone},
    {"AffineSmoothDepth", AffineSmoothDepth, Light::kSmooth, false, false, kStrict},
    {"AffineSmoothScreenDoor", AffineSmoothScreenDoor, Light::kSmooth, false, true, kNone},
    {"AffineSmoothScreenDoorDepth", AffineSmoothScreenDoorDepth, Light::kSmooth, false, true, kStrict},
};

// Noise byte of pixel k of a row: the row is rowIndex rows below the
// triangle's top row topY and starts at column first (dither phase 0).
uint32_t NoiseByte(int topY, int rowIndex, int first, int k) {
  uint32_t seed = kDitherY[topY & 7];
  for (int i = 0; i < rowIndex; ++i) seed ^= seed >> 6;
  uint32_t noise = kDitherX[first & 7] ^ (seed & 0xFF);
  for (int i = 0; i < k; ++i) noise ^= noise >> 6;
  return noise & 0xFF;
}

// The worked triangle T = (10, 0), F = (0, 10), G = (20, 10), moved by (dx, dy).
struct Worked {
  Polygon polygon;
  Worked(const uint8_t* texels, int dx = 0, int dy = 0)
      : polygon({{10 + dx, 0 + dy}, {0 + dx, 10 + dy}, {20 + dx, 10 + dy}}, texels) {}
  void Draw(TriangleHandler h) { h(polygon.record(), &polygon[0], &polygon[1], &polygon[2]); }
  void Each(void (*set)(VertexRecord&)) {
    for (int i = 0; i < 3; ++i) set(polygon[i]);
  }
  // Row y of the triangle (0..9) covers columns 9 - y .. 10 + y, moved by dx.
  static bool Inside(int x, int y, int dx = 0, int dy = 0) {
    const int r = y - dy;
    return r >= 0 && r <= 9 && x - dx >= 9 - r && x - dx <= 10 + r;
  }
};

// Expected colour of a texel t for a handler given its lighting.
uint8_t Lit(const Handler& h, uint8_t t, int flatRow, int smoothRow) {
  switch (h.light) {
    case Light::kUnlit:
      return t;
    case Light::kFlat:
      return ShadeEntry(flatRow, t);
    case Light::kSmooth:
      return ShadeEntry(smoothRow, t);
  }
  return 0;
}

TEST(AffineHandlers, WorkedTriangleFillsRowsZeroToNine) {
  Texture texture;
  for (uint8_t& t : texture.texels) t = 7;
  for (const Handler& h : kHandlers) {
    if (h.screenDoor) continue;  // covered with the noise below
    Canvas canvas(32, 16);
    Worked worked(texture.data());
    worked.polygon.record()->shade = 0x1F8000;  // flat-lit: row 31
    worked.Each([](VertexRecord& v) {
      v.shade = 5 << 16;
      v.screenZ = 0x01000000;
    });
    worked.Draw(h.routine);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool inside = Worked::Inside(x, y);
        ASSERT_EQ(canvas.Pixel(x, y), inside ? Lit(h, 7, 31, 5) : 0) << h.name << " " << x << "," << y;
        if (h.depth != kNone) {
          ASSERT_EQ(canvas.Depth(x, y), inside ? 0x01000000u : 0u) << h.name;
        }
      }
    EXPECT_TRUE(canvas.GuardsIntact()) << h.name;
  }
}

TEST(AffineHandlers, TexelZeroLeavesPixelAndDepth) {
  Texture texture;
  for (uint8_t& t : texture.texels) t = 0;
  for (const Handler& h : kHandlers) {
    Canvas canvas(32, 16);
    canvas.Clear(0x33, 0);
    Worked worked(texture.data());
    worked.polygon.material.opacity = 255;
    worked.Each([](VertexRecord& v) { v.screenZ = 0x7000000; });
    worked.Draw(h.routine);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        ASSERT_EQ(canvas.Pixel(x, y), 0x33) << h.name;
        ASSERT_EQ(canvas.Depth(x, y), 0u) << h.name;
      }
    EXPECT_TRUE(canvas.GuardsIntact()) << h.name;
  }
}

TEST(AffineHandlers, FlatShadeRows) {
  struct Case {
    int32_t shade;
    int row;
  } const cases[] = {{0, 0}, {0x10000, 1}, {0x1F8000, 31}, {0x1FFFFF, 31}, {0x0A0001, 10}};
  Texture texture;
  for (uint8_t& t : texture.texels) t = 9;
  for (const Handler& h : kHandlers) {
    if (h.light != Light::kFlat) continue;
    for (const Case& c : cases) {
      Canvas canvas(32, 16);
      Worked worked(texture.data());
      worked.polygon.material.opacity = 255;
      worked.polygon.record()->shade = c.shade;
      worked.Each([](VertexRecord& v) { v.screenZ = 1; });
      worked.Draw(h.routine);
      int drawn = 0;
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 32; ++x)
          if (canvas.Pixel(x, y) != 0) {
            ++drawn;
            ASSERT_EQ(canvas.Pixel(x, y), ShadeEntry(c.row, 9)) << h.name << " shade " << c.shade;
          }
      EXPECT_GT(drawn, 90) << h.name;
    }
  }
}

TEST(AffineHandlers, InterpolateAlongTheTopEdge) {
  // Flat top F = (0, 0), T = (16, 0), G = (8, 16): u, z and shade step by one
  // texel, 1.0 and one shade row per pixel along row 0 (columns 0..14).
  Texture wide, narrow;
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) wide.texels[r * 256 + c] = static_cast<uint8_t>(c + 1);
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 128; ++c) narrow.texels[r * 128 + c] = static_cast<uint8_t>(200 - c);
  for (const Handler& h : {kHandlers[2], kHandlers[13]}) {  // AffineUnlitDepth, AffineSmoothDepth
    Polygon polygon({{16, 0}, {0, 0}, {8, 16}}, h.light == Light::kSmooth ? wide.data() : narrow.data());
    polygon[0].u = 16 << 8;
    polygon[0].screenZ = 17 << 16;
    polygon[1].screenZ = polygon[2].screenZ = 1 << 16;
    polygon[0].shade = 16 << 16;
    Canvas canvas(24, 20);
    h.routine(polygon.record(), &polygon[0], &polygon[1], &polygon[2]);
    EXPECT_EQ(canvas.RowExtent(0), std::pair(0, 14)) << h.name;
    for (int k = 0; k <= 14; ++k) {
      const uint8_t expected = h.light == Light::kSmooth ? ShadeEntry(k, static_cast<uint8_t>(k + 1))
                                                         : static_cast<uint8_t>(200 - k);
      EXPECT_EQ(canvas.Pixel(k, 0), expected) << h.name << " column " << k;
      EXPECT_EQ(canvas.Depth(k, 0), static_cast<uint32_t>(k + 1) << 16) << h.name << " column " << k;
    }
    EXPECT_EQ(canvas.RowExtent(15), std::pair(-1, -1)) << h.name;  // the last row is empty
    EXPECT_TRUE(canvas.GuardsIntact());
  }
}

TEST(AffineHandlers, NoiseDecidesCoverageShadeAndJitter) {
  // Texture all 1 except texel (0, 0) = 3 and (255, 255) = 4. With u = v = 0
  // jitter samples (0, 0) for noise bytes below 0x80 and (255, 255) above.
  Texture texture;
  for (uint8_t& t : texture.texels) t = 1;
  texture.texels[0] = 3;
  texture.texels[255 * 256 + 255] = 4;
  struct Place {
    int dx, dy;
  } const places[] = {{0, 0}, {13, 5}, {8, 8}};
  for (const Handler& h : kHandlers) {
    if (!h.jitter && !h.screenDoor && h.light != Light::kSmooth) continue;
    for (int opacity : {0, 128, 255}) {
      if (!h.screenDoor && opacity != 255) continue;
      for (const Place& p : places) {
        Canvas canvas(48, 24);
        Worked worked(texture.data(), p.dx, p.dy);
        worked.polygon.material.opacity = static_cast<uint8_t>(opacity);
        worked.polygon.record()->shade = 2 << 16;
        worked.Each([](VertexRecord& v) {
          v.shade = 0x58000;  // 5.5: row 6 when the noise byte is 0x80 or more
          v.screenZ = 0x100;
        });
        worked.Draw(h.routine);
        for (int y = 0; y < 24; ++y)
          for (int x = 0; x < 48; ++x) {
            uint8_t expected = 0;
            if (Worked::Inside(x, y, p.dx, p.dy)) {
              const int row = y - p.dy, first = 9 - row + p.dx;
              const uint32_t d = NoiseByte(p.dy, row, first, x - first);
              const uint8_t texel = h.jitter ? (d < 0x80 ? 3 : 4) : 3;
              if (!h.screenDoor || d < static_cast<uint32_t>(opacity)) expected = Lit(h, texel, 2, d >= 0x80 ? 6 : 5);
            }
            ASSERT_EQ(canvas.Pixel(x, y), expected) << h.name << " opacity " << opacity << " at " << x << "," << y;
          }
        EXPECT_TRUE(canvas.GuardsIntact());
      }
    }
  }
}

TEST(AffineHandlers, DepthTieRulesAndCrossFamilyOcclusion) {
  Texture first, second;
  for (uint8_t& t : first.texels) t = 7;
  for (uint8_t& t : second.texels) t = 9;
  // Each depth handler drawn twice in place, the second time with texels 9.
  for (const Handler& h : kHandlers) {
    if (h.depth == kNone) continue;
    Canvas canvas(32, 16);
    Worked a(first.data()), b(second.data());
    for (Worked* w : {&a, &b}) {
      w->polygon.material.opacity = 255;
      w->Each([](VertexRecord& v) { v.screenZ = 0x23456789; });
    }
    a.Draw(h.routine);
    const uint8_t before = canvas.Pixel(10, 5);
    b.Draw(h.routine);
    if (h.screenDoor) {
      EXPECT_EQ(canvas.Pixel(10, 5), before) << h.name;
    } else {
      EXPECT_EQ(canvas.Pixel(10, 5), Lit(h, h.depth == kUpper ? 9 : 7, 0, 0)) << h.name;
    }
  }
  // The one 32-bit layout: a 32-bit family's depth hides the fast spans
  // (compared on upper halves) and the other way round.
  struct Case {
    TriangleHandler firstDraw;
    uint32_t firstZ;
    TriangleHandler secondDraw;
    uint32_t secondZ;
    bool secondDraws;
  } const cases[] = {
      {AffineJitterUnlitDepth, 0x20000000, AffineUnlitDepth, 0x1FFFFFFF, false},
      {AffineJitterUnlitDepth, 0x20000000, AffineUnlitDepth, 0x2000FFFF, true},  // upper halves tie
      {AffineUnlitDepth, 0x20000000, AffineSmoothDepth, 0x20000000, false},
      {AffineUnlitDepth, 0x20000000, AffineSmoothDepth, 0x20000001, true},
      {AffineUnlitDepth, 0x2000FFFF, AffineUnlitScreenDoorDepth, 0x20000000, false},  // the whole z was stored
  };
  for (const Case& c : cases) {
    Canvas canvas(32, 16);
    Worked a(first.data()), b(second.data());
    a.polygon.material.opacity = b.polygon.material.opacity = 255;
    for (int i = 0; i < 3; ++i) a.polygon[i].screenZ = static_cast<int32_t>(c.firstZ);
    for (int i = 0; i < 3; ++i) b.polygon[i].screenZ = static_cast<int32_t>(c.secondZ);
    a.Draw(c.firstDraw);
    const std::vector<uint8_t> afterFirst = canvas.frame;
    b.Draw(c.secondDraw);
    int seconds = 0;
    for (size_t i = 0; i < afterFirst.size(); ++i) seconds += canvas.frame[i] != afterFirst[i];
    if (c.secondDraws) {
      EXPECT_GT(seconds, 90) << std::hex << c.firstZ << " " << c.secondZ;
    } else {
      EXPECT_EQ(seconds, 0) << std::hex << c.firstZ << " " << c.secondZ;
    }
  }
}

const HandlerInfo& InfoOf(TriangleHandler h) {
  for (const HandlerInfo& info : kTriangleHandlers)
    if (info.handler == h) return info;
  ADD_FAILURE() << "not a named handler";
  return kTriangleHandlers[0];
}

// Every entry follows the selection rules: group bit 0 (base 8, 24, 40, 56)
// tests depth, bit 1 (16, 24, 48, 56) is screen door, bit 2 (32 and up)
// lights smoothly; style bit 0 lights, bit 1 asks for perspective, bit 2
// for jitter, which the screen-door groups and smooth-lit handlers ignore.
TEST(HandlerTable, EveryEntryFollowsTheRules) {
  std::set<TriangleHandler> used;
  for (int base = 0; base < 64; base += 8)
    for (int style = 0; style < 8; ++style) {
      const TriangleHandler h = HandlerTable[base + style];
      const Features& f = InfoOf(h).features;
      const std::string at = std::to_string(base) + " + " + std::to_string(style) + " " + InfoOf(h).name;
      const bool lit = style & 1, screenDoor = base == 16 || base == 24 || base == 48 || base == 56;
      EXPECT_EQ(f.depth, base % 16 == 8) << at;
      EXPECT_EQ(f.screenDoor, screenDoor) << at;
      EXPECT_EQ(f.perspective(), (style & 2) != 0) << at;
      EXPECT_EQ(f.lighting, !lit ? Lighting::kUnlit : base >= 32 ? Lighting::kSmooth : Lighting::kFlat) << at;
      EXPECT_EQ(f.jitter(), (style & 4) && !screenDoor && !(lit && base >= 32)) << at;
      used.insert(h);
    }
  EXPECT_EQ(used.size(), 32u);  // every handler has an entry
  // Coincidences named by the rules.
  EXPECT_EQ(HandlerTable[16 + 4], HandlerTable[16 + 0]);  // slot 152: style 4 as style 0
  EXPECT_EQ(HandlerTable[32 + 5], HandlerTable[32 + 1]);  // slot 148: style 5 as style 1
  EXPECT_EQ(HandlerTable[32 + 4], HandlerTable[0 + 4]);   // unlit smooth-group entries are the flat group's
  EXPECT_EQ(HandlerTable[0 + (3 & 5)], AffineFlat);       // a parallel camera masks the perspective bit
}

TEST(PolygonSlots, SelectByGroupStyleAndMask) {
  using Slot = int(SLOT*)(PolygonRecord*, int);
  struct Case {
    Slot slot;
    int style, mask;
    TriangleHandler expected;
  } const cases[] = {
      {PolygonFlat, 3, 5, AffineFlat},  // parallel camera: no perspective handler
      {PolygonFlat, 4, 7, AffineJitterUnlit},
      {PolygonFlat, 0xF9, 7, AffineFlat},  // bits 3 and up take no part
      {PolygonFlatDepth, 5, 7, AffineJitterFlatDepth},
      {PolygonScreenDoor, 4, 7, AffineUnlitScreenDoor},  // same as style 0
      {PolygonScreenDoorDepth, 1, 7, AffineFlatScreenDoorDepth},
      {PolygonSmooth, 5, 7, AffineSmooth},  // same as style 1
      {PolygonSmooth, 4, 5, AffineJitterUnlit},
      {PolygonSmoothDepth, 1, 7, AffineSmoothDepth},
      {PolygonSmoothScreenDoor, 0, 7, AffineUnlitScreenDoor},
      {PolygonSmoothScreenDoorDepth, 7, 5, AffineSmoothScreenDoorDepth},
      {PolygonSmoothScreenDoorDepth, 7, 7, PerspectiveSmoothScreenDoorDepth},
      {PolygonFlat, 6, 7, PerspectiveJitterUnlit},
      {PolygonScreenDoor, 7, 7, PerspectiveFlatScreenDoor},
  };
  Texture texture;
  for (size_t i = 0; i < texture.texels.size(); ++i) texture.texels[i] = static_cast<uint8_t>(i * 7 % 13);
  // A pentagon with varied u, v, z and shades, drawn by the slot and by the
  // expected handler in fan order: the frames and depth buffers must match.
  auto make = [&](Polygon& p, int style) {
    p.material.styleFlags = static_cast<uint8_t>(style);
    p.material.opacity = 160;
    p.record()->shade = 0x0C8000;
    for (int i = 0; i < 5; ++i) {
      p[i].u = i * 0x1234;
      p[i].v = i * 0x0777;
      p[i].screenZ = 0x100000 * (i + 1);
      p[i].shade = 0x30000 * i;
    }
  };
  for (const Case& c : cases) {
    Canvas bySlot(40, 30), byHandler(40, 30);
    Polygon p({{20, 2}, {8, 10}, {12, 26}, {30, 27}, {36, 9}}, texture.data());
    make(p, c.style);
    bySlot.Install();
    Canvas::ChangeFrame([&](DrawFrame& f) { f.handlerMask = c.mask; });
    EXPECT_EQ(c.slot(p.record(), 0), 0);
    byHandler.Install();
    for (int k = 3; k >= 1; --k) c.expected(p.record(), &p[0], &p[k], &p[k + 1]);
    EXPECT_EQ(bySlot.frame, byHandler.frame) << c.style;
    EXPECT_EQ(bySlot.depth, byHandler.depth) << c.style;
    EXPECT_GT(std::count_if(bySlot.frame.begin(), bySlot.frame.end(), [](uint8_t b) { return b != 0 && b != 0xE7; }),
              100);
  }
}

TEST(PolygonSlots, ReverseFlipsTheWinding) {
  Texture texture;
  for (uint8_t& t : texture.texels) t = 5;
  const std::pair<int, int> ccw[] = {{10, 0}, {0, 10}, {20, 10}};
  const std::pair<int, int> cw[] = {{10, 0}, {20, 10}, {0, 10}};
  struct Case {
    const std::pair<int, int>* points;
    int reverse;
    bool draws;
  } const cases[] = {{ccw, 0, true}, {ccw, 1, false}, {cw, 0, false}, {cw, 1, true}};
  for (const Case& c : cases) {
    Canvas canvas(32, 16);
    Polygon p({c.points[0], c.points[1], c.points[2]}, texture.data());
    PolygonFlat(p.record(), c.reverse);
    EXPECT_EQ(canvas.RowExtent(9), c.draws ? std::pair(0, 19) : std::pair(-1, -1)) << c.reverse;
  }
}

}  // namespace
