// Every family's shipped perspective span routines (the pixel loop where
// there is one) against the plain C++ twins, bit for bit, on seeded random
// spans: each span set up as the row loop sets it up, then run by both on
// twin canvases with the same depth pattern. Some spans have their step
// bases moved near the ends of the exponential table, where the loop hands
// its renormalisation to the twin's C++ and the bases clamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "raster/perspective/families.h"
#include "seeded.h"
#include "textured_canvas.h"

namespace {

using textured_test::Canvas;

constexpr int kWidth = 640;
constexpr int kSpansPerEntry = 60;

TEST(PixelLoops, EveryFamilyAndEntryMatchesThePlainSpan) {
  std::vector<uint8_t> texels(256 * 256);
  Random textureRandom(17);
  for (uint8_t& t : texels) t = textureRandom.Word() % 7 == 0 ? 0 : static_cast<uint8_t>(textureRandom.Word());
  long pixels = 0;
  for (const NamedFamily& family : kSpanFamilies) {
    for (int seed = 0; seed < 8 * kSpansPerEntry; ++seed) {
      Random r(static_cast<uint32_t>(seed * 7877 + (&family - kSpanFamilies)));
      // A span as RowLoop hands it on: n pixels, start weight above the
      // end one by a ratio up to 16, coordinates anywhere.
      const int n = 1 + static_cast<int>(r.Word() % (r.Word() % 3 == 0 ? kWidth - 1 : 64));
      const uint32_t we = 0x10000u + r.Word() % 0x7F0000u;
      const uint32_t ws = std::min<uint32_t>(we + 0x800000u + static_cast<uint32_t>(r.Word() % 16) * (we / 2), 0x7FFFFFFFu);
      const uint32_t vs = r.Word() & 0xFFFFFF, ve = r.Word() & 0xFFFFFF, us = r.Word() & 0xFFFFFF, ue = r.Word() & 0xFFFFFF;
      SpanRun run{};
      const int signs = SetupPerspectiveSpan(run, n, ws, we, vs, ve, us, ue);
      const int entry = (seed & 1) | signs;
      if (r.Word() % 4 == 0) {
        // Near the bottom or past the top of the table: few renormalisations
        // fit before a clamp, or the base starts clamped.
        const int32_t moved =
            r.Word() % 2 ? kExp2First + static_cast<int32_t>(r.Word() % 700) : kExp2Last - static_cast<int32_t>(r.Word() % 400);
        run.vStepBase = moved;
        run.uStepBase = moved + static_cast<int32_t>(r.Word() % 512) - 256;
      }
      run.texels = texels.data();
      run.ditherRowX = textured_test::kDitherX + r.Word() % 8;
      run.ditherRowX2 = textured_test::kDitherX2 + r.Word() % 8;
      run.opacityThreshold = r.Word() % 257;
      run.zDx = r.Word();
      run.spanZ = r.Word();
      run.shadeDx = static_cast<int16_t>(r.Word());
      run.spanShade = static_cast<int32_t>(r.Word() % 0x2000);
      run.noiseSeed = r.Word();
      run.noiseColumn = static_cast<int>(r.Word() % kWidth);
      run.spanLength = n;
      const uint32_t depthBase = r.Word();
      Canvas plain(kWidth, 1), shipped(kWidth, 1);
      for (Canvas* c : {&plain, &shipped}) {
        for (int x = 0; x < kWidth; ++x) c->Depth(x, 0) = depthBase + static_cast<uint32_t>(x) * 0x01000193u;
      }
      const int first = entry & 1 ? n - 1 : 0;
      auto draw = [&](Canvas& c, const SpanFamily* table) {
        SpanRun& copy = gSpanTables.run;
        copy = run;
        copy.shadeRow = family.features.lighting == Lighting::kFlat ? c.ShadeTable() + 256 * 7 : c.ShadeTable();
        copy.pixel = c.rows[0] + first;
        copy.depth = &c.Depth(first, 0);
        table->routines[entry](copy);
      };
      draw(plain, family.plainTable);
      draw(shipped, family.table);
      ASSERT_EQ(shipped.frame, plain.frame) << family.name << " entry " << entry << " case " << seed;
      ASSERT_EQ(shipped.depth, plain.depth) << family.name << " entry " << entry << " case " << seed;
      ASSERT_TRUE(shipped.GuardsIntact());
      pixels += n;
    }
  }
  std::printf("%ld pixels compared\n", pixels);
}

}  // namespace
