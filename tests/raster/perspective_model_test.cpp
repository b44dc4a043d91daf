// The perspective handlers against the plain model, pixel for pixel and
// depth entry for depth entry, on seeded random triangles: near and far
// vertices, both drawing directions, flat tops and bottoms, coordinates
// across several texture periods, depth ties and every lighting.
//
// RAMP8_SEED=<case> runs that case alone and prints its triangles.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "perspective_model.h"
#include "raster/handlers.h"
#include "seeded.h"
#include "textured_canvas.h"

namespace {

using perspective_model::Kind;
using perspective_model::Light;
using textured_test::Canvas;
using textured_test::Polygon;

// Translates a handler's feature flags into the plain model's kind, so each handler is compared
// with a model of the same rules. A lighting that is neither unlit nor flat counts as smooth.
Kind KindOf(const Features& f) {
  const Light light = f.lighting == Lighting::kUnlit  ? Light::kUnlit
                      : f.lighting == Lighting::kFlat ? Light::kFlat
                                                      : Light::kSmooth;
  return {light, f.depth, f.jitter(), f.screenDoor};
}

constexpr int kWidth = 72, kHeight = 56;

// Three vertices inside the camera with cameraZ from 1 to 1 + 7 * spread,
// screenZ following 1 / z (or random, or all equal), u and v anywhere in
// [0, 2^24) or within a few texels, shades 0..31.
void RandomTriangle(Random& r, Polygon& p, bool print) {
  // One value picks the special shapes: 0 makes the spread zero, so all three cameraZ are exactly
  // 1, and 1 puts the second vertex on the first one's row.
  const int shape = r.Between(0, 9);
  const float spread = shape == 0 ? 0.0f : r.Unit();
  const int zMode = r.Between(0, 3);
  const bool wideCoordinates = r.Between(0, 2) == 0;
  const int cx = r.Between(0, kWidth), cy = r.Between(0, kHeight), reach = r.Between(2, 40);
  const uint32_t uBase = r.Word() & 0xFFFFFF, vBase = r.Word() & 0xFFFFFF;
  p.record()->shade = static_cast<int32_t>(r.Word() % 0x200000);
  p.material.opacity = static_cast<uint8_t>(r.Word());
  for (int i = 0; i < 3; ++i) {
    VertexRecord& v = p[i];
    const int x = std::clamp(cx + r.Between(-reach, reach), 0, kWidth);
    int y = std::clamp(cy + r.Between(-reach, reach), 0, kHeight);
    if (shape == 1 && i == 1) y = p[0].y;  // a flat top or bottom, often
    v.screenX = x << 16;
    v.screenY = y << 16;
    // At least 1, so the handlers never reject the triangle for a zero or negative cameraZ, which
    // would leave nothing to compare.
    v.cameraZ = 1.0f + 7.0f * spread * r.Unit();
    // The quotient fits a signed 32-bit value because cameraZ is at least 1: 1.0 gives 0x40000000
    // and 8.0 gives 0x08000000.
    v.screenZ = zMode == 0   ? static_cast<int32_t>(r.Word())
                : zMode == 1 ? 0x12345678
                             : static_cast<int32_t>(0x40000000 / v.cameraZ);
    if (wideCoordinates) {
      v.u = static_cast<int32_t>(r.Word() & 0xFFFFFF);
      v.v = static_cast<int32_t>(r.Word() & 0xFFFFFF);
    } else {
      // The offsets stay below half the 65536-unit texture period. The mask keeps the sum below
      // 2^24, so a base near the top can wrap: 0xFFFFF0 + 0x20 becomes 0x000010, far from its
      // neighbours.
      v.u = static_cast<int32_t>((uBase + (r.Word() & 0x7FFF)) & 0xFFFFFF);
      v.v = static_cast<int32_t>((vBase + (r.Word() & 0x7FFF)) & 0xFFFFFF);
    }
    v.shade = static_cast<int32_t>(r.Word() % 0x200000);
    if (print) {
      std::printf("    v%d (%d, %d) cameraZ %.6g screenZ %08x u %06x v %06x shade %06x\n", i, x, y, v.cameraZ,
                  static_cast<uint32_t>(v.screenZ), v.u, v.v, v.shade);
    }
  }
}

TEST(PerspectiveModel, EveryHandlerAgreesWithThePlainModel) {
  constexpr int kCases = 400;
  std::vector<uint8_t> texels(256 * 256);
  Random textureRandom(5);
  // Texel 0 is transparent, so the zeros mixed in here also test that holes leave pixel and depth
  // alone.
  for (uint8_t& t : texels) t = textureRandom.Between(0, 7) == 0 ? 0 : static_cast<uint8_t>(textureRandom.Word());
  const long replay = ReplayedSeed();
  int compared = 0;
  long perspectivePixels = 0, affinePixels = 0, changed = 0;
  for (const HandlerInfo& h : kTriangleHandlers) {
    if (!h.features.perspective()) continue;
    const Kind kind = KindOf(h.features);
    for (int seed = 0; seed < kCases; ++seed) {
      if (replay >= 0 && seed != replay) continue;
      // The seed leaves out the handler, so a case number gives the same triangles to all
      // handlers. Adding or reordering draws from r changes every case.
      Random r(static_cast<uint32_t>(seed) * 7919u + 3);
      Canvas driver(kWidth, kHeight), model(kWidth, kHeight);
      const int phaseX = r.Between(0, 7), phaseY = r.Between(0, 7);
      const uint32_t depthBase = r.Word();
      for (Canvas* c : {&driver, &model}) {
        // Both canvases start from the same sloping depths, which wrap modulo 2^32, so a triangle
        // can pass the depth test at some pixels and fail at others.
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) c->Depth(x, y) = depthBase + static_cast<uint32_t>(x * 40503 + y * 7);
      }
      // The four triangles pile up on the same canvases, so later ones meet the pixels and depths
      // left by earlier ones.
      for (int k = 0; k < 4; ++k) {
        Polygon p({}, texels.data());
        p.record()->vertexCount = 3;
        for (int i = 0; i < 3; ++i) p.record()->vertices[i] = &p[i];
        RandomTriangle(r, p, replay >= 0);
        // Drawing goes to the canvas installed last, so each side must install its own right
        // before it draws.
        driver.Install(phaseX, phaseY);
        h.handler(p.record(), &p[0], &p[1], &p[2]);
        model.Install(phaseX, phaseY);
        perspective_model::Model(kind, p.record(), [&](const perspective_model::Sample& sample) {
          ++(sample.perspective ? perspectivePixels : affinePixels);
        }).Draw(&p[0], &p[1], &p[2]);
      }
      ASSERT_TRUE(driver.GuardsIntact()) << h.name << " case " << seed;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          ASSERT_EQ(driver.Pixel(x, y), model.Pixel(x, y)) << h.name << " case " << seed << " at " << x << "," << y;
          ASSERT_EQ(driver.Depth(x, y), model.Depth(x, y)) << h.name << " case " << seed << " at " << x << "," << y;
        }
      ++compared;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) changed += model.Pixel(x, y) != 0;
    }
  }
  // Sixteen perspective handlers are expected, so adding or removing one means changing this
  // number. A replayed case of 400 or more runs nothing and fails here.
  EXPECT_EQ(compared, replay >= 0 ? 16 : 16 * kCases);
  std::printf("%ld perspective and %ld affine pixels considered, %ld drawn\n", perspectivePixels, affinePixels, changed);
}

// The same triangles under the caller's x87 precision and rounding
// settings give the same pixels and the same edge weights (the weights'
// products round by the control word): the setups set their own.
TEST(PerspectiveModel, PixelsDoNotDependOnTheCallersX87Settings) {
  const uint16_t words[] = {0x037F, 0x027F, 0x007F, 0x0F7F, 0x0B7F};  // 64, 53, 24 bits; toward zero; up
  std::vector<uint8_t> texels(256 * 256);
  Random textureRandom(11);
  // Setting the low bit makes every texel nonzero, so no transparent hole can hide a difference.
  for (uint8_t& t : texels) t = static_cast<uint8_t>(textureRandom.Word() | 1);
  for (const HandlerInfo& h : kTriangleHandlers) {
    if (!h.features.perspective()) continue;
    std::vector<uint8_t> first;
    std::vector<int32_t> firstEdges;
    for (uint16_t word : words) {
      std::vector<int32_t> edges;
      Canvas canvas(kWidth, kHeight);
      // Reseeded for each control word, so all words get the same 60 triangles.
      Random r(77);
      const uint16_t saved = perspective_model::ReadControl();
      perspective_model::WriteControl(word);
      for (int k = 0; k < 60; ++k) {
        Polygon p({}, texels.data());
        RandomTriangle(r, p, false);
        // A triangle that sets up no edges then records zero weights instead of those of the
        // triangle before it.
        gSpan.left.w = gSpan.right.w = 0;
        h.handler(p.record(), &p[0], &p[1], &p[2]);
        const SpanEdge &l = gSpan.left, &rr = gSpan.right;
        // Six values per triangle in a fixed order, so a differing index names its source: 125 is
        // triangle 20, field 5, the right edge's vw.
        for (int32_t field : {l.w, rr.w, l.uw, rr.uw, l.vw, rr.vw})
          edges.push_back(field);
      }
      const uint16_t after = perspective_model::ReadControl();
      // Restored before the checks, so the test framework and the next round run under the
      // original settings.
      perspective_model::WriteControl(saved);
      EXPECT_EQ(after, word) << h.name;
      // The first control word's result becomes the reference for the other four.
      if (first.empty()) {
        first = canvas.frame;
        firstEdges = edges;
      } else {
        EXPECT_EQ(canvas.frame, first) << h.name << " under x87 control word " << std::hex << word;
        EXPECT_EQ(edges, firstEdges) << h.name << " under x87 control word " << std::hex << word;
      }
    }
  }
}

}  // namespace
