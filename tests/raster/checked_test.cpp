// The checked build's range checks on the primitives: a primitive reaching
// outside the camera or the depth buffer (which the host must never pass) is
// reported with the routine, buffer, first row and columns it would have
// touched; in skip mode the rest of it is drawn and nothing lands outside.
#if defined(RAMP8_CHECKED)

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "checked_record.h"
#include "raster/raster.h"
#include "textured_canvas.h"

namespace {

using textured_test::Canvas;
using textured_test::kFrameFill;
using textured_test::Polygon;
using textured_test::Texture;

constexpr int kWidth = 48, kHeight = 40;
constexpr int kShortDepthRows = 30;

// A set A slot's routine, and its depth-tested twin in set B.
PrimitiveSlot Plain(int offset) { return kPlainPrimitives[PrimitiveNumber(offset)]; }
PrimitiveSlot Depth(int offset) { return kDepthPrimitives[PrimitiveNumber(offset)]; }

struct Point {
  int x, y;
};

struct Case {
  const char* what;
  PrimitiveSlot slot;
  int count;
  std::array<Point, 3> points;
  bool shortDepth;  // the depth buffer holds fewer rows than the camera
  const char* routine;
  CheckedBuffer buffer;
  int row, first, end;
  Point drawn;  // a pixel the primitive still draws; x < 0 when none
  int style = 0;  // 2: perspective-correct
};

// Left edges step straight down; right edges of these triangles step one
// pixel a row, and the first row already takes one step.
const Case kCases[] = {
    {"fill below the camera", Plain(kSlotFill), 3, {{{10, 30}, {10, 50}, {30, 50}}}, false,
     "FillSpan", CheckedBuffer::kFrame, kHeight, 10, 21, {10, 39}},
    {"fast span right of the camera", Plain(kSlotTextured), 3, {{{30, 5}, {30, 25}, {50, 25}}}, false,
     "FastSpan", CheckedBuffer::kFrame, 23, 30, 49, {46, 21}},
    {"noise span left of the camera", Plain(kSlotTexturedScreenDoor), 3, {{{10, 5}, {-10, 25}, {10, 25}}}, false,
     "NoiseSpan", CheckedBuffer::kFrame, 15, -1, 10, {1, 14}},
    {"top vertex above the camera", Plain(kSlotFillSmooth), 3, {{{10, -5}, {10, 15}, {30, 15}}}, false,
     "DrawAffineTriangle", CheckedBuffer::kRowTable, -5, 10, 10, {-1, -1}},
    {"polyline below the camera", Plain(kSlotPolyline), 2, {{{5, 45}, {5, 30}}}, false,
     "Segment", CheckedBuffer::kFrame, kHeight, 5, 6, {5, 39}},
    {"dot left of the camera", Plain(kSlotDots), 3, {{{-3, 7}, {4, 7}, {0, 0}}}, false,
     "PutDot", CheckedBuffer::kFrame, 7, -3, -2, {4, 7}},
    {"depth fill past the depth rows", Depth(kSlotFill), 3, {{{10, 20}, {10, 35}, {25, 35}}}, true,
     "FillSpan", CheckedBuffer::kDepth, kShortDepthRows, 10, 21, {10, 29}},
    {"depth fast span past the depth rows", Depth(kSlotTextured), 3, {{{10, 20}, {10, 35}, {25, 35}}}, true,
     "FastSpan", CheckedBuffer::kDepth, kShortDepthRows, 10, 21, {10, 29}},
    {"depth noise span past the depth rows", Depth(kSlotTexturedScreenDoor), 3, {{{10, 20}, {10, 35}, {25, 35}}}, true,
     "NoiseSpan", CheckedBuffer::kDepth, kShortDepthRows, 10, 21, {10, 29}},
    {"depth polyline past the depth rows", Depth(kSlotPolyline), 2, {{{5, 35}, {5, 20}}}, true,
     "Segment", CheckedBuffer::kDepth, kShortDepthRows, 5, 6, {5, 29}},
    {"depth dot past the depth rows", Depth(kSlotDots), 3, {{{6, 33}, {7, 3}, {0, 0}}}, true,
     "PutDot", CheckedBuffer::kDepth, 33, 6, 7, {7, 3}},
    {"perspective span right of the camera", Plain(kSlotTextured), 3, {{{30, 5}, {30, 25}, {50, 25}}}, false,
     "RowLoop", CheckedBuffer::kFrame, 23, 30, 49, {46, 21}, 2},
    {"screen-door perspective span left of the camera", Plain(kSlotTexturedScreenDoor), 3, {{{10, 5}, {-10, 25}, {10, 25}}}, false,
     "RowLoop", CheckedBuffer::kFrame, 15, -1, 10, {1, 14}, 2},
    {"perspective top vertex above the camera", Plain(kSlotTexturedSmooth), 3, {{{10, -5}, {10, 15}, {30, 15}}}, false,
     "DrawPerspective", CheckedBuffer::kRowTable, -5, 10, 10, {-1, -1}, 3},
    {"depth perspective span past the depth rows", Depth(kSlotTextured), 3, {{{10, 20}, {10, 35}, {25, 35}}}, true,
     "RowLoop", CheckedBuffer::kDepth, kShortDepthRows, 10, 21, {10, 29}, 6},
};

// Records violations and skips, for the length of a test.
struct SkipViolations {
  SkipViolations() { CheckedReset(1); }
  ~SkipViolations() { CheckedReset(0); }
};

struct Primitive {
  Texture texture;
  Polygon polygon{{}, texture.data()};

  explicit Primitive(const Case& c) {
    PolygonRecord* record = polygon.record();
    record->vertexCount = static_cast<uint8_t>(c.count);
    record->shade = 12 << 16;
    polygon.material.opacity = 255;
    polygon.material.styleFlags = static_cast<uint8_t>(c.style);
    for (int i = 0; i < c.count; ++i) {
      VertexRecord& v = polygon[i];
      v.screenX = c.points[i].x * 65536;
      v.screenY = c.points[i].y * 65536;
      v.screenZ = 0x10000;  // nearer than the cleared depth, so depth writes show
      v.shade = (4 + 9 * i) << 16;
      record->vertices[i] = &v;
    }
  }
  void Draw(const Case& c) { c.slot(polygon.record(), 0); }
};

TEST(Checked, OutsideTheCameraIsReportedAndSkipped) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const SkipViolations skip;
    Canvas canvas(kWidth, kHeight);
    if (c.shortDepth) {
      DrawDepth depth = CurrentDrawTarget().depth;
      depth.rows = kShortDepthRows;
      SetDrawDepth(depth);
    }
    Primitive p(c);
    p.Draw(c);
    ExpectFirstViolation(c.routine, c.buffer, c.row, c.first, c.end);
    EXPECT_TRUE(canvas.GuardsIntact());
    if (c.drawn.x >= 0) {
      EXPECT_NE(canvas.Pixel(c.drawn.x, c.drawn.y), kFrameFill);
    }
    if (c.shortDepth) {
      for (int y = kShortDepthRows; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(canvas.Depth(x, y), 0u) << x << "," << y;
    }
  }
}

// A call that breaks a rule the driver can name is reported with that rule
// and skipped whole: drawing with no camera begun (every drawing slot), a
// textured material without a texture or without texels (every HandlerTable
// entry through its slot).
TEST(Checked, BrokenCallingRulesAreNamedAndSkipped) {
  struct Call {
    PrimitiveSlot slot;
    bool textured;
    uint8_t style;
  };
  std::vector<Call> calls;
  for (int i = 0; i < kPrimitiveSlots; ++i) {
    const bool textured = PrimitiveAt(kPrimitiveOffsets[i]) == PrimitiveKind::kTextured;
    for (uint8_t style = 0; style < (textured ? 8 : 1); ++style) {
      calls.push_back({kPlainPrimitives[i], textured, style});
      calls.push_back({kDepthPrimitives[i], textured, style});
    }
  }
  enum class Broken { kNoCamera, kNoTexture, kNoTexels };
  for (Broken broken : {Broken::kNoCamera, Broken::kNoTexture, Broken::kNoTexels}) {
    for (const Call& call : calls) {
      if (broken != Broken::kNoCamera && !call.textured) continue;
      SCOPED_TRACE(testing::Message() << "broken rule " << static_cast<int>(broken) << ", style " << int(call.style));
      const SkipViolations skip;
      Canvas canvas(kWidth, kHeight);
      Texture texture;
      Polygon p({{20, 4}, {6, 30}, {34, 28}, {30, 6}}, texture.data());
      p.material.opacity = 255;
      p.material.styleFlags = call.style;
      for (int i = 0; i < 4; ++i) p[i].screenZ = 0x10000;
      if (broken == Broken::kNoCamera) Canvas::ChangeFrame([](DrawFrame& frame) { frame = DrawFrame{}; });
      if (broken == Broken::kNoTexture) p.material.texture = nullptr;
      if (broken == Broken::kNoTexels) p.texture.texels = nullptr;
      call.slot(p.record(), 0);
      ASSERT_EQ(CheckedRecord().violations, 1);
      EXPECT_EQ(CheckedRecord().rule, broken == Broken::kNoCamera ? CheckedRule::kNoCamera : CheckedRule::kNoTexture);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          ASSERT_EQ(canvas.Pixel(x, y), kFrameFill) << x << "," << y;
          ASSERT_EQ(canvas.Depth(x, y), 0u) << x << "," << y;
        }
      EXPECT_TRUE(canvas.GuardsIntact());
    }
  }
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// Without the test hook a violation stops the host at the faulty call.
TEST(CheckedDeathTest, AbortsByDefault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CheckedReset(0);
  const Case& c = kCases[0];
  EXPECT_DEATH(
      {
        Canvas canvas(kWidth, kHeight);
        Primitive p(c);
        p.Draw(c);
      },
      "FillSpan, row 40, columns 10..21: outside the frame");
  EXPECT_DEATH(
      {
        Canvas canvas(kWidth, kHeight);
        Canvas::ChangeFrame([](DrawFrame& frame) { frame = DrawFrame{}; });
        Primitive p(kCases[1]);
        p.Draw(kCases[1]);
      },
      "DrawPolygon: no camera begun \\(beginCamera comes before drawing\\)");
  EXPECT_DEATH(
      {
        Canvas canvas(kWidth, kHeight);
        Primitive p(kCases[1]);
        p.polygon.material.texture = nullptr;
        p.Draw(kCases[1]);
      },
      "DrawPolygon: the material has no texture");
}
#endif

}  // namespace

#endif
