/*
 * Draws dots, polylines and outlines on a small canvas and compares the pixels written with lists
 * worked out by hand. The pixel helpers build each list, and Expect sorts it and attaches the ramp
 * value so that it can be compared whole with what the canvas reports. The routines receive only a
 * polygon record and a flag, so a canvas has to exist before each call. Later tests set outcodes,
 * style bits, shades or stored depths first, then check which pixels survive and which values were
 * written back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "raster/untextured.h"
#include "untextured_canvas.h"

namespace {

using untextured_test::Canvas;
using untextured_test::Polygon;
using untextured_test::RampEntry;
using Pixels = std::vector<std::pair<int, int>>;

constexpr int kColour = 64;          // ramp 2, dark to light
// Shades are 16.16 fixed point. The whole part 3 is added to the ramp's first index 64, which
// gives 67.
constexpr int32_t kShade = 3 << 16;  // so every pixel is RampEntry(67)

// The canvas's list is compared in row order, top row first and left to right, while cases list
// pixels in drawing order. Segments may share a pixel: the outline square below lists (2,2) in
// both its top row and its left column, and it has to count once.
std::vector<untextured_test::Drawn> Expect(Pixels pixels, uint8_t value) {
  std::sort(pixels.begin(), pixels.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  // std::unique removes only neighbouring duplicates, so it depends on the sort above.
  pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
  std::vector<untextured_test::Drawn> out;
  for (auto [x, y] : pixels) out.push_back({x, y, value});
  return out;
}

Pixels Row(int x0, int x1, int y) {  // x0..x1 inclusive on row y
  Pixels p;
  for (int x = x0; x <= x1; ++x) p.push_back({x, y});
  return p;
}
Pixels Column(int x, int y0, int y1) {
  Pixels p;
  for (int y = y0; y <= y1; ++y) p.push_back({x, y});
  return p;
}
// Entry i lands on row y0 + i * yStep, so the list describes a steep line with one pixel per row.
Pixels Zip(std::vector<int> xs, int y0, int yStep) {
  Pixels p;
  for (size_t i = 0; i < xs.size(); ++i) p.push_back({xs[i], y0 + yStep * static_cast<int>(i)});
  return p;
}

// A polyline of two vertices draws segment(first = vertex 1, second = vertex 0).
TEST(UntexturedSegment, WorkedCases) {
  // Coordinates are whole pixels. In the steep border case the step is 0x3FFFF / 8 = 32767, just
  // under half a pixel, so after two rows x is 20.99997 and still truncates to 20; that is why
  // column 20 appears three times.
  struct Case {
    const char* name;
    int firstX, firstY, secondX, secondY;
    // The upward case takes ten steps but covers nine pixels. From y = 24 - 1/65536 with a step of
    // -65535/65536, the first two positions both truncate to row 23. The x step is 3/10, so x
    // reaches 3 at the fifth step, on row 20.
    Pixels expected;
  } const cases[] = {
      {"ten-pixel vertical, far end excluded", 5, 20, 5, 10, Column(5, 11, 20)},
      {"vertical drawn from the first vertex on equal x", 5, 10, 5, 20, Column(5, 10, 19)},
      {"horizontal 2..7", 2, 3, 7, 3, Row(2, 6, 3)},
      {"horizontal starts at the smaller x", 7, 3, 2, 3, Row(2, 6, 3)},
      {"coincident ends", 4, 4, 4, 4, {{4, 4}}},
      {"diagonal", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"vertical to the bottom border", 3, 20, 3, 24, Column(3, 20, 23)},
      {"on the right border", 24, 3, 24, 9, {}},
      {"on the bottom border", 3, 24, 9, 24, {}},
      {"coincident on the right border", 24, 5, 24, 5, {}},
      // Steep, end on x = W: xe pulled in by one unit, xStep 0x3FFFF / 8.
      {"steep to the right border", 20, 0, 24, 8, Zip({20, 20, 20, 21, 21, 22, 22, 23}, 0, 1)},
      // Shallow, end on y = H: ye pulled in, yStep 0x1FFFF / 8.
      {"shallow to the bottom border", 0, 22, 8, 24, {{0, 22}, {1, 22}, {2, 22}, {3, 22}, {4, 22}, {5, 23}, {6, 23}, {7, 23}}},
      // Start on y = H: ys pulled in to H - 1/65536, yStep -0x9FFFF / 10.
      {"upward from the bottom border", 2, 24, 5, 14,
       {{2, 23}, {2, 22}, {2, 21}, {3, 20}, {3, 19}, {3, 18}, {4, 17}, {4, 16}, {4, 15}}},
  };
  for (const Case& c : cases) {
    Canvas canvas(24, 24);
    // The second end goes in as vertex 0, so that the case's first end becomes vertex 1, where the
    // segment starts.
    Polygon line({{c.secondX, c.secondY}, {c.firstX, c.firstY}}, kColour, kShade);
    EXPECT_EQ(DrawPolyline(line.record(), 0), 0);
    EXPECT_EQ(canvas.Written(), Expect(c.expected, RampEntry(67))) << c.name;
    // Coordinate 24 is one past the last row or column, so the border cases would reach the guards
    // if an end were drawn there.
    EXPECT_TRUE(canvas.GuardsIntact()) << c.name;
  }
}

TEST(UntexturedSegment, FractionsAreTruncatedBeforeStepping) {
  Canvas canvas(24, 24);
  Polygon line({{2, 3}, {7, 3}}, kColour, kShade);
  // Nearly a whole pixel is added: 2.99998 still becomes 2, 3.5 becomes 3 and 7.25 becomes 7. The
  // result is the plain 2..7 line; rounding would start it at column 3.
  line[0].screenX += 0xFFFF;
  line[0].screenY += 0x8000;
  line[1].screenX += 0x4000;
  DrawPolyline(line.record(), 0);
  EXPECT_EQ(canvas.Written(), Expect(Row(2, 6, 3), RampEntry(67)));
}

TEST(UntexturedDots, VerticesDrawnAndSkipped) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> points;
    // One entry per point. 0x10 skips its vertex, while 0xC0 leaves it drawn. The last point of
    // each case goes undrawn whatever its flags, which is why the border case ends with a spare
    // (0,0).
    std::vector<uint8_t> clip;
    Pixels expected;
  } const cases[] = {
      {"last vertex not drawn", {{1, 1}, {5, 2}, {7, 7}}, {0, 0, 0}, {{1, 1}, {5, 2}}},
      {"one vertex draws nothing", {{3, 3}}, {0}, {}},
      {"outcodes skip a vertex", {{1, 1}, {5, 2}, {6, 6}, {7, 7}}, {0, 0x10, 0, 0}, {{1, 1}, {6, 6}}},
      {"host bits are not outcodes", {{1, 1}, {5, 2}}, {0xC0, 0}, {{1, 1}}},
      {"right and bottom borders not drawn", {{16, 3}, {3, 12}, {16, 12}, {15, 11}, {0, 0}}, {0, 0, 0, 0, 0}, {{15, 11}}},
  };
  for (const Case& c : cases) {
    Canvas canvas(16, 12);
    // The polygon starts without points, so the loop has to fill in the vertex pointers as well as
    // the vertices, and the count follows after it.
    Polygon dots({}, kColour, kShade);
    int i = 0;
    for (auto [x, y] : c.points) {
      dots[i].screenX = x << 16;
      dots[i].screenY = y << 16;
      dots[i].clipFlags = c.clip[i];
      dots.record()->vertices[i] = &dots[i];
      ++i;
    }
    dots.record()->vertexCount = static_cast<uint8_t>(i);
    DrawDots(dots.record(), 0);
    EXPECT_EQ(canvas.Written(), Expect(c.expected, RampEntry(67))) << c.name;
    EXPECT_TRUE(canvas.GuardsIntact()) << c.name;
  }
}

TEST(UntexturedDots, VertexShadeAndReversedRamps) {
  // The expected index is the colour with its low five bits cleared, plus an offset. Bit 0x20 of
  // the colour marks a reversed ramp. There the shade is subtracted from 31 before truncation:
  // 5.75 gives 25.25 and offset 25, whereas truncating first would give 26 and index 122.
  struct Case {
    int32_t colour, shade;
    int index;
  } const cases[] = {
      {64, 0, 64},
      {64, 31 << 16, 95},
      {64, 0x5C000, 69},        // 5.75
      {96, 0, 127},             // reversed: shade 0 is offset 31
      {96, 31 << 16, 96},       // shade 31 is offset 0
      {96, 0x5C000, 121},       // 31 - 5.75 = 25.25, offset 25
      {96 + 7, 0x5C000, 121},   // the slot's own offset does not count
      {4608, 31 << 16, 4639},   // the grey ramp is never reversed
  };
  for (const Case& c : cases) {
    Canvas canvas(16, 12);
    // The third point is the undrawn last vertex. The polygon's shade is far above 31, so using it
    // by mistake would show.
    Polygon dots({{2, 2}, {9, 2}, {0, 0}}, c.colour, 0x7FFF0000);  // polygon shade unused
    dots[0].shade = c.shade;
    dots[1].shade = 0;
    DrawDotsVertexShade(dots.record(), 0);
    EXPECT_EQ(canvas.Pixel(2, 2), RampEntry(c.index)) << c.colour << " " << c.shade;
    // The second dot has shade 0 whatever the case, which proves that each dot takes its own
    // vertex's shade. For colour 103 the mask gives 96, and the reversed ramp adds 31, so 127 is
    // expected.
    EXPECT_EQ(canvas.Pixel(9, 2), RampEntry((c.colour & 0xFFE0) + ((c.colour & 0x20) ? 31 : 0)));

    canvas.Clear();
    // The flat routine must reach the same index from the polygon's shade as the other did from
    // the vertex's.
    Polygon flat({{4, 4}, {0, 0}}, c.colour, c.shade);
    DrawDots(flat.record(), 0);
    EXPECT_EQ(canvas.Pixel(4, 4), RampEntry(c.index)) << c.colour << " " << c.shade;
  }
}

// Dots and outlines drop a flagged call unless the material's style bit 3 is
// set; polylines ignore the flag.
TEST(UntexturedLines, Gate) {
  struct Slot {
    const char* name;
    PrimitiveSlot slot;
    bool gated;
  } const slots[] = {
      {"dots", DrawDots, true},
      {"dots depth", DrawDotsDepth, true},
      {"vertex dots", DrawDotsVertexShade, true},
      {"vertex dots depth", DrawDotsVertexShadeDepth, true},
      {"outline", DrawOutline, true},
      {"outline depth", DrawOutlineDepth, true},
      {"vertex outline", DrawOutlineVertexShade, true},
      {"vertex outline depth", DrawOutlineVertexShadeDepth, true},
      {"polyline", DrawPolyline, false},
      {"polyline depth", DrawPolylineDepth, false},
      {"vertex polyline", DrawPolylineVertexShade, false},
      {"vertex polyline depth", DrawPolylineVertexShadeDepth, false},
  };
  for (const Slot& s : slots) {
    // The value -1 shows that any non-zero flag counts, not just 1.
    for (int flag : {0, 1, -1}) {
      // 0xF7 sets every bit except bit 3, so it must behave like 0x00.
      for (uint8_t style : {0x00, 0x08, 0xF7, 0xFF}) {
        Canvas canvas(16, 12);
        Polygon p({{2, 2}, {8, 2}, {8, 8}}, kColour, kShade);
        // The depth forms need a value above the cleared depth of 0, because a dot that ties is
        // not drawn.
        for (int i = 0; i < 3; ++i) p[i].screenZ = 5;
        p.material.styleFlags = style;
        EXPECT_EQ(s.slot(p.record(), flag), 0);
        // With flag 1 and style 0xF7 the dots and outlines draw nothing and the polylines still
        // draw. The call answers 0 either way.
        bool expectDrawn = !(s.gated && flag != 0 && !(style & 0x08));
        EXPECT_EQ(!canvas.Written().empty(), expectDrawn) << s.name << " flag " << flag << " style " << int(style);
      }
    }
  }
}

TEST(UntexturedOutline, ClosedSegmentsAndOutcodes) {
  // Segments: v0-v3 down x = 2, v1-v0 along y = 2 from x = 2, v2-v1 up
  // x = 8 from row 8, v3-v2 along y = 8; every far end is excluded.
  Pixels square = Row(2, 7, 2);
  for (auto p : Column(2, 2, 7)) square.push_back(p);
  for (auto p : Column(8, 3, 8)) square.push_back(p);
  for (auto p : Row(2, 7, 8)) square.push_back(p);
  // Corner (8,8) belongs only to the right side and goes with it. Corner (8,2) is missing even
  // from the full square, since it is the excluded far end of both sides that meet there.
  Pixels withoutRight = Row(2, 7, 2);
  for (auto p : Column(2, 2, 7)) withoutRight.push_back(p);
  for (auto p : Row(2, 7, 8)) withoutRight.push_back(p);

  struct Case {
    const char* name;
    // A side is dropped when its two ends share an outcode bit: 0x02 with 0x02 drops it, 0x01 with
    // 0x02 does not. A shared 0x40 is ignored.
    uint8_t clip[4];
    Pixels expected;
  } const cases[] = {
      {"all inside", {0, 0, 0, 0}, square},
      {"shared outcode drops one side", {0, 0x02, 0x02, 0}, withoutRight},
      {"host bits do not reject", {0, 0x40, 0x40, 0}, square},
      {"different outcodes keep every side", {0x01, 0x02, 0x04, 0x08}, square},
  };
  for (const Case& c : cases) {
    Canvas canvas(16, 12);
    Polygon p({{2, 2}, {8, 2}, {8, 8}, {2, 8}}, kColour, kShade);
    for (int i = 0; i < 4; ++i) p[i].clipFlags = c.clip[i];
    DrawOutline(p.record(), 0);
    EXPECT_EQ(canvas.Written(), Expect(c.expected, RampEntry(67))) << c.name;
    EXPECT_TRUE(canvas.GuardsIntact()) << c.name;
  }
}

TEST(UntexturedOutline, DegeneratePolygonsAndVertexShade) {
  Canvas canvas(16, 12);
  // The single vertex closes onto itself and makes a segment with coincident ends, which draws one
  // pixel. A polyline of one vertex draws none.
  Polygon one({{5, 6}}, kColour, kShade);
  DrawOutline(one.record(), 0);
  EXPECT_EQ(canvas.Written(), Expect({{5, 6}}, RampEntry(67)));

  canvas.Clear();
  one.record()->vertexCount = 0;
  DrawOutline(one.record(), 0);
  DrawOutlineVertexShade(one.record(), 0);
  EXPECT_TRUE(canvas.Written().empty());
  // With a count of 0 there is no vertex 0 to copy from, so the polygon keeps its own shade.
  EXPECT_EQ(one.record()->shade, kShade);

  // The vertex-0 forms copy the shade even when the gate stops the drawing.
  for (PrimitiveSlot slot : {DrawOutlineVertexShade, DrawOutlineVertexShadeDepth, DrawPolylineVertexShade,
                             DrawPolylineVertexShadeDepth}) {
    Polygon p({{2, 2}, {8, 2}, {8, 8}}, kColour, kShade);
    p[0].shade = 9 << 16;
    // A different shade on vertex 1 shows that the copy comes from vertex 0.
    p[1].shade = 1 << 16;
    // Polylines ignore the flag, so for them it is the shared outcode that prevents drawing.
    p[0].clipFlags = p[1].clipFlags = p[2].clipFlags = 0x20;  // all rejected
    // The previous slot ended by drawing, so its pixels must go before an empty canvas is
    // expected.
    canvas.Clear();
    slot(p.record(), 1);
    EXPECT_EQ(p.record()->shade, 9 << 16);
    EXPECT_TRUE(canvas.Written().empty());
    p[0].clipFlags = p[1].clipFlags = p[2].clipFlags = 0;
    // Bit 3 lets the outline forms draw although the flag is still 1.
    p.material.styleFlags = 0x08;
    slot(p.record(), 1);
    EXPECT_EQ(canvas.Pixel(5, 2), RampEntry(64 + 9));
  }
}

TEST(UntexturedPolyline, StartRule) {
  // Vertices (2,2) (8,2) (8,8): segment 1 is v1-v0 along row 2, segment 2 is
  // v2-v1 up column 8 from row 8.
  Pixels first = Row(2, 7, 2), second = Column(8, 3, 8), both = first;
  for (auto p : second) both.push_back(p);
  struct Case {
    const char* name;
    int n;
    // The outcodes of the first and last vertex decide whether segment 1 may start. In {0x03,
    // 0x01, 0x02} they share 0x02, and segment 1 shares 0x01, so nothing is drawn although the
    // ends of segment 2 share no bit.
    uint8_t clip[3];
    Pixels expected;
  } const cases[] = {
      {"open polyline", 3, {0, 0, 0}, both},
      {"first and last share: the first segment is skipped", 3, {0x01, 0, 0x01}, second},
      {"no start", 3, {0x01, 0x01, 0x01}, {}},
      {"no start although the last segment is inside", 3, {0x03, 0x01, 0x02}, {}},
      {"last segment rejected", 3, {0, 0x02, 0x02}, first},
      {"two vertices", 2, {0x01, 0x02, 0}, first},
      {"two vertices sharing", 2, {0x03, 0x02, 0}, {}},
      {"one vertex", 1, {0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    Canvas canvas(16, 12);
    Polygon p({{2, 2}, {8, 2}, {8, 8}}, kColour, kShade);
    for (int i = 0; i < 3; ++i) p[i].clipFlags = c.clip[i];
    // A lower count shortens the polyline over the same points. With 2, vertex 1 is the last
    // vertex and the start rule compares it with vertex 0.
    p.record()->vertexCount = static_cast<uint8_t>(c.n);
    DrawPolyline(p.record(), 0);
    EXPECT_EQ(canvas.Written(), Expect(c.expected, RampEntry(67))) << c.name;
  }
}

TEST(UntexturedLinesDepth, TieRulesAndStoredDepth) {
  // A larger depth is nearer. Dots need a strictly larger value, while segments also draw on a
  // tie.
  Canvas canvas(16, 12);
  Polygon dots({{3, 3}, {4, 3}, {5, 3}, {0, 0}}, kColour, kShade);
  dots[0].screenZ = 100;  // stored 100: equal, not drawn
  dots[1].screenZ = 101;  // stored 100: nearer, drawn
  dots[2].screenZ = static_cast<int32_t>(0xF0000000u);  // unsigned compare: nearer
  canvas.Depth(3, 3) = canvas.Depth(4, 3) = 100;
  canvas.Depth(5, 3) = 0x10000000;
  DrawDotsDepth(dots.record(), 0);
  EXPECT_EQ(canvas.Written(), Expect({{4, 3}, {5, 3}}, RampEntry(67)));
  EXPECT_EQ(canvas.Depth(3, 3), 100u);
  EXPECT_EQ(canvas.Depth(4, 3), 101u);
  EXPECT_EQ(canvas.Depth(5, 3), 0xF0000000u);

  // Segment z steps by (600 - 100) / 5 from the start at the smaller x.
  canvas.Clear();
  Polygon line({{7, 5}, {2, 5}}, kColour, kShade);
  // From x = 2 the depths are 100, 200, 300, 400 and 500. At x = 4, 300 loses to the stored 301;
  // at x = 5 the tie at 400 is drawn.
  line[0].screenZ = 600;
  line[1].screenZ = 100;
  canvas.Depth(4, 5) = 301;  // farther than nothing drawn: blocks the 300 pixel
  canvas.Depth(5, 5) = 400;  // equal: drawn
  DrawPolylineDepth(line.record(), 0);
  EXPECT_EQ(canvas.Written(), Expect({{2, 5}, {3, 5}, {5, 5}, {6, 5}}, RampEntry(67)));
  // The third entry is the blocked pixel's old depth. The last is the excluded far end, still at
  // the cleared 0.
  const uint32_t stored[] = {100, 200, 301, 400, 500, 0};
  for (int x = 2; x <= 7; ++x) EXPECT_EQ(canvas.Depth(x, 5), stored[x - 2]) << x;

  // Depths farther apart than 2^31 still step the right way.
  canvas.Clear();
  Polygon wide({{0, 1}, {4, 1}}, kColour, kShade);
  wide[0].screenZ = 0x10000000;
  // The unsigned difference is 0xE0000000, a quarter of which is 0x38000000 per pixel. Taken as a
  // signed 32-bit value it would be negative, and the depths would run downwards.
  wide[1].screenZ = static_cast<int32_t>(0xF0000000u);
  DrawPolylineDepth(wide.record(), 0);
  const uint32_t wideStored[] = {0x10000000, 0x48000000, 0x80000000, 0xB8000000, 0};
  for (int x = 0; x <= 4; ++x) EXPECT_EQ(canvas.Depth(x, 1), wideStored[x]) << x;

  // The outline's depth form uses the segment rule.
  canvas.Clear();
  Polygon one({{6, 6}}, kColour, kShade);
  one[0].screenZ = 7;
  // This is a tie, which a segment draws and a dot would not.
  canvas.Depth(6, 6) = 7;
  DrawOutlineDepth(one.record(), 0);
  EXPECT_EQ(canvas.Pixel(6, 6), RampEntry(67));
  EXPECT_TRUE(canvas.GuardsIntact());
}

}  // namespace
