// How far the perspective spans' samples lie from exact perspective. A span
// from (us, Ws) to (ue, We) over n pixels should sample, at fraction j / n,
// u(j) = us + (ue - us) We j / (Ws n - (Ws - We) j). The driver steps there
// through the logarithm and exponential tables with at most one
// renormalisation per pixel; the model it matches bit for bit
// (perspective_model_test.cpp) reports every sample with its span.
//
// RAMP8_ACCURACY_TABLE=1 prints the worst error by weight ratio and span
// length (the README's table).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "perspective_model.h"
#include "seeded.h"
#include "textured_canvas.h"

namespace {

using perspective_model::Kind;
using perspective_model::Light;
using perspective_model::Model;
using perspective_model::Sample;
using textured_test::Canvas;
using textured_test::Polygon;

// Signed distance in coordinate units from the exact value, modulo the
// 65536-unit period the accumulators keep.
double SampleError(uint32_t sampledAcc, double start, double end, double ws, double we, int n, int j) {
  const double exact = start + (end - start) * we * j / (ws * n - (ws - we) * j);
  double e = std::fmod(sampledAcc / 65536.0 - exact, 65536.0);
  if (e > 32768) e -= 65536;
  if (e < -32768) e += 65536;
  return e;
}

// The documented bound: 0.6 % of the span's coordinate change plus 4 units,
// for spans whose end weights (the inverse depths) differ by a ratio r of at
// most 64 over at least 2 (r - 1) pixels. Shorter spans ask for more than
// one renormalisation per pixel near their far end and can be far off.
double Bound(double delta) { return 0.006 * std::fabs(delta) + 4.0; }
bool Covered(double ws, double we, int n) {
  const double r = ws / we;
  return r <= 64 && n >= 2 * (r - 1);
}

TEST(PerspectiveAccuracy, SamplesWithinTheBoundOnRandomTriangles) {
  Random random(2024);
  long samples = 0;
  double worst = 0;
  long outside = 0;
  for (const Kind kind : {Kind{Light::kUnlit, false, false, false}, Kind{Light::kUnlit, false, false, true}}) {
    for (int t = 0; t < 300; ++t) {
      Canvas canvas(320, 200);
      std::vector<uint8_t> texels(256 * 256, 1);
      Polygon p({}, texels.data());
      p.record()->vertexCount = 3;
      for (int i = 0; i < 3; ++i) {
        VertexRecord& v = p[i];
        v.screenX = static_cast<int32_t>(random.Word() % 321) << 16;
        v.screenY = static_cast<int32_t>(random.Word() % 201) << 16;
        v.cameraZ = 1.0f + 3.0f * random.Unit();
        v.screenZ = static_cast<int32_t>(0x40000000 / v.cameraZ);
        v.u = static_cast<int32_t>(random.Word() % 65536);
        v.v = static_cast<int32_t>(random.Word() % 65536);
        p.record()->vertices[i] = &v;
      }
      p.material.opacity = 255;
      Model(kind, p.record(), [&](const Sample& s) {
        if (!s.perspective) return;
        ++samples;
        if (!Covered(s.ws, s.we, s.n)) {
          ++outside;
          return;
        }
        const double du = SampleError(s.u, s.us, s.ue, s.ws, s.we, s.n, s.j);
        const double dv = SampleError(s.v, s.vs, s.ve, s.ws, s.we, s.n, s.j);
        const double deltaU = static_cast<int32_t>(s.ue - s.us), deltaV = static_cast<int32_t>(s.ve - s.vs);
        worst = std::max({worst, std::fabs(du) / Bound(deltaU), std::fabs(dv) / Bound(deltaV)});
        ASSERT_LE(std::fabs(du), Bound(deltaU)) << "n " << s.n << " j " << s.j << " weights " << s.ws << " " << s.we;
        ASSERT_LE(std::fabs(dv), Bound(deltaV)) << "n " << s.n << " j " << s.j << " weights " << s.ws << " " << s.we;
      }).Draw(&p[0], &p[1], &p[2]);
    }
  }
  EXPECT_GT(samples, 100000);
  EXPECT_LT(outside, samples / 1000);
  std::printf("%ld perspective samples (%ld in steep short spans), worst at %.2f of the bound\n", samples, outside,
              worst);
}

TEST(PerspectiveAccuracy, ErrorTableByWeightRatioAndLength) {
  // Spans of 65535 units from a start weight of 16384.0 down to 16384 / r:
  // the worst error over the span, relative to the change (modulo the
  // texture period, so 50 % means anywhere). Checked where the bound
  // holds; printed in full on request.
  const bool print = std::getenv("RAMP8_ACCURACY_TABLE") != nullptr;
  if (!gSpanTables.exp2Table) {
    ASSERT_EQ(BuildSpanTables(), 1);  // as open builds them; no canvas here
  }
  const double ratios[] = {1.25, 1.5, 2, 3, 4, 6, 8, 16, 32, 64, 256, 1024, 8192};
  const int lengths[] = {2, 3, 4, 6, 8, 12, 16, 32, 64, 128, 256, 640};
  if (print) {
    std::printf("| weight ratio |");
    for (int n : lengths) std::printf(" %d px |", n);
    std::printf("\n|---|");
    for (size_t i = 0; i < std::size(lengths); ++i) std::printf("---|");
    std::printf("\n");
  }
  for (const bool screenDoor : {false, true}) {
    for (double r : ratios) {
      if (print) std::printf("| %g%s |", r, screenDoor ? " (screen door)" : "");
      for (int n : lengths) {
        double worst = 0;
        const uint32_t ws = 0x40000000, we = static_cast<uint32_t>(ws / r);
        for (uint32_t start : {0u, 1000u, 30000u}) {
          const uint32_t end = start + 65535;
          Model(Kind{Light::kUnlit, false, false, screenDoor}, nullptr, [&](const Sample& s) {
            if (!s.perspective) return;
            worst = std::max(worst, std::fabs(SampleError(s.u, s.us, s.ue, s.ws, s.we, s.n, s.j)) / 65535.0);
          }).TraceSpan(n, ws, we, start, end, 0, 0);
        }
        if (print) std::printf(" %.3f %% |", 100 * worst);
        if (Covered(1 << 30, (1 << 30) / r, n)) {
          EXPECT_LE(worst * 65535, Bound(65535)) << "ratio " << r << " length " << n;
        }
      }
      if (print) std::printf("\n");
    }
  }
}

}  // namespace
