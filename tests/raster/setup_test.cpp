#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/triangle.h"
#include "seeded.h"
#include "textured_canvas.h"

namespace {

using textured_test::Canvas;
using textured_test::Polygon;

TEST(FixedDivide, Cases) {
  struct Case {
    int32_t a, b, expected;
  } const cases[] = {
      {0, 0, 0},
      {0, 7, 0},
      {5, 0, 5},
      {-5, 0, -5},
      {0x10000, 1, INT32_MAX},
      {-0x10000, 1, INT32_MIN},
      {0x10000, -1, INT32_MIN},
      {-0x10000, -1, INT32_MAX},
      {INT32_MIN, 1, INT32_MIN},
      {INT32_MIN, -1, INT32_MAX},
      {0x7FFF, 1, 0x7FFF0000},  // the largest numerator that still divides by 1
      {256, 0x20000, 0x80},
      {1, 3, 21845},
      {-1, 3, -21845},  // truncated toward zero, not floored
      {-3 << 16, 2, INT32_MIN},  // |a| >> 15 = 6 >= 2 saturates
      {-0x300, 2, -0x1800000},
      {100, 229376, 28},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixedDivide(c.a, c.b), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(FixedDividePlain(c.a, c.b), c.expected) << c.a << " / " << c.b;
  }
}

// The idiv form against the 64-bit C form over the whole range, and next
// to the saturation edge where the quotient's magnitude approaches 2^31.
TEST(FixedDivide, FastFormMatchesThePlainOne) {
  Random random(3);
  for (int i = 0; i < 200000; ++i) {
    const int32_t a = static_cast<int32_t>(random.Word()) >> (random.Word() % 32);
    int32_t b = static_cast<int32_t>(random.Word()) >> (random.Word() % 32);
    if (i % 4 == 0) {
      // |a| just below |b| << 15, the largest that still divides, either sign.
      b = static_cast<int32_t>(random.Word() % 65535) + 1;
      const int32_t edge = static_cast<int32_t>((static_cast<int64_t>(b) << 15) - 1 - random.Word() % 4);
      const int32_t signedA = (random.Word() & 1) ? -edge : edge;
      ASSERT_EQ(FixedDivide(signedA, b), FixedDividePlain(signedA, b)) << signedA << " / " << b;
      continue;
    }
    ASSERT_EQ(FixedDivide(a, b), FixedDividePlain(a, b)) << a << " / " << b;
  }
}

TEST(EdgeSlope, TableShiftsAndDivisionAgree) {
  Canvas canvas(8, 8);
  EXPECT_EQ(EdgeSlope(-7, 3), -152917);  // from the table
  EXPECT_EQ(EdgeSlope(40, 3), 873813);   // divided
  EXPECT_EQ(EdgeSlope(-1, 3), -21845);
  for (int dy = 1; dy <= 40; ++dy)
    for (int dx = -40; dx <= 40; ++dx)
      ASSERT_EQ(EdgeSlope(dx, dy), static_cast<int32_t>((int64_t{dx} * 65536) / dy)) << dx << "/" << dy;
  EXPECT_EQ(EdgeSlope(-1000, 7), -9362285);
}

TEST(EdgeIncrement, HalvingRuleAndTruncation) {
  struct Case {
    int32_t d;
    int n;
    int32_t full, shortened;
  } const cases[] = {
      {-3, 2, -2, -2},  // arithmetic shift: toward minus infinity
      {-3, 3, -1, -1},
      {-3, 4, 0, 0},    // truncated toward zero
      {3, 2, 1, 1},
      {-7, 1, -7, -7},
      {0, 5, 0, 0},
      {0x18000, 1, 0x18000, -0x8000},  // kept to 16 bits and sign-extended
      {0x2FFFE, 2, 0x17FFF, 0x7FFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EdgeIncrement(c.d, c.n), c.full) << c.d << " over " << c.n;
    EXPECT_EQ(ShortIncrement(c.d, c.n), c.shortened) << c.d << " over " << c.n;
  }
}

VertexRecord DepthVertex(int32_t y, int32_t z) {
  VertexRecord v{};
  v.screenY = y;
  v.screenZ = z;
  return v;
}

TEST(DepthSlopeTest, MatchesTheExactSign) {
  // Equal depths: both products are 0.
  VertexRecord a = DepthVertex(0, 500), b = DepthVertex(10 << 16, 500), c = DepthVertex(3 << 16, 500);
  EXPECT_EQ(DepthSlopeTest(&a, &b, &c), 1);
  struct Case {
    int32_t ya, za, yb, zb, yc, zc;
    int expected;
  } const cases[] = {
      {0, 0, 1, 1, 2, 2, 1},      // p = q
      {0, 0, 1, 2, 2, 3, 1},      // p = 2, q = 1
      {0, 0, 1, 1, 2, 3, 0},      // p = 1, q = 2
      {0, 0, 1, 5, 0, 5, 0},      // p = -5, q = 0: decided by the signs alone
      {0, 0, 2, 3, 5, 1, 1},      // p = 9, q = -4: signs alone
      {0, 5, 2, 0, 1, 4, 0},      // p = 5, q = 8
      {0, 0, 0, 7, 9, 9, 1},      // zero factor in q counts as non-negative
  };
  for (const Case& k : cases) {
    VertexRecord va = DepthVertex(k.ya, k.za), vb = DepthVertex(k.yb, k.zb), vc = DepthVertex(k.yc, k.zc);
    EXPECT_EQ(DepthSlopeTest(&va, &vb, &vc), k.expected) << k.ya << " " << k.yb << " " << k.yc;
  }
  // Large words against a 64-bit reference (values kept so nothing wraps).
  Random random(12345);
  auto word = [&random] { return random.Between(-(1 << 29), 1 << 29); };
  for (int i = 0; i < 20000; ++i) {
    VertexRecord va = DepthVertex(word(), word()), vb = DepthVertex(word(), word()), vc = DepthVertex(word(), word());
    if (i % 5 == 0) vc.screenZ = vb.screenZ;  // zero factors
    const int64_t p = int64_t{vc.screenY - vb.screenY} * (vb.screenZ - va.screenZ);
    const int64_t q = int64_t{vc.screenZ - vb.screenZ} * (vb.screenY - va.screenY);
    ASSERT_EQ(DepthSlopeTest(&va, &vb, &vc), p - q >= 0 ? 1 : 0) << i;
  }
}

// A family that records what the skeleton hands it and walks rows the way
// every span routine does, so the coverage of each row can be checked.
struct SpyFamily : AffineShape {
  static constexpr std::array<Interpolant, 3> kInterpolants = {Interpolant::kTexel, Interpolant::kDepth,
                                                               Interpolant::kShort};
  struct Run {
    int lines;
    int32_t leftX, rightX, leftStep, rightStep;
  };
  Canvas* canvas;
  int starts = 0, topY = -1;
  std::array<int32_t, 3> start{}, row{}, pixel{}, secondRow{};
  bool leftEdgeChanged = false;
  std::vector<Run> runs;
  std::vector<std::pair<int, int>> coverage;  // per drawn row: first and last column, or (x, x - 1)

  void Load(const VertexRecord* v, int32_t* values) {
    values[0] = v->u;
    values[1] = v->screenZ;
    values[2] = v->shade;
  }
  void Start(SpanState&, int y, int, const int32_t* s, const int32_t* r, const int32_t* p) {
    ++starts;
    topY = y;
    EXPECT_EQ(gSpan.rowPtr, canvas->rows[y]);
    EXPECT_EQ(gSpan.pitch, canvas->pitch);
    for (int i = 0; i < 3; ++i) start[i] = s[i], row[i] = r[i], pixel[i] = p[i];
  }
  void StartEdge(SpanState&, const int32_t* r) {
    leftEdgeChanged = true;
    for (int i = 0; i < 3; ++i) secondRow[i] = r[i];
  }
  void Run(SpanState&) {
    runs.push_back({gSpan.lineCount, gSpan.left.x, gSpan.right.x, gSpan.left.step, gSpan.right.step});
    for (; gSpan.lineCount > 0; --gSpan.lineCount) {
      gSpan.left.x += gSpan.left.step;
      gSpan.right.x += gSpan.right.step;
      coverage.push_back({gSpan.left.x >> 16, (gSpan.right.x >> 16) - 1});
      gSpan.rowPtr += gSpan.pitch;
    }
  }
  bool CheckedInputs(const char*) const { return true; }
};

struct Vertex {
  int x, y;
  int32_t u = 0, z = 0, shade = 0;
};

VertexRecord MakeVertex(const Vertex& v) {
  VertexRecord r{};
  r.screenX = v.x << 16;
  r.screenY = v.y << 16;
  r.u = v.u;
  r.screenZ = v.z;
  r.shade = v.shade;
  return r;
}

SpyFamily Draw(Canvas& canvas, const Vertex& a, const Vertex& b, const Vertex& c) {
  SpyFamily spy;
  spy.canvas = &canvas;
  VertexRecord va = MakeVertex(a), vb = MakeVertex(b), vc = MakeVertex(c);
  DrawTriangle(spy, gSpan, &va, &vb, &vc);
  return spy;
}

TEST(AffineSkeleton, WorkedTriangleCoversRowsZeroToNine) {
  Canvas canvas(32, 16);
  // The same triangle from each of its three counter-clockwise rotations.
  const Vertex t{10, 0}, f{0, 10}, g{20, 10};
  for (auto [a, b, c] : {std::tuple{t, f, g}, std::tuple{f, g, t}, std::tuple{g, t, f}}) {
    SpyFamily spy = Draw(canvas, a, b, c);
    ASSERT_EQ(spy.runs.size(), 1u);
    EXPECT_EQ(spy.topY, 0);
    EXPECT_EQ(spy.runs[0].lines, 10);
    EXPECT_EQ(spy.runs[0].leftX, 10 << 16);
    EXPECT_EQ(spy.runs[0].rightX, 10 << 16);
    ASSERT_EQ(spy.coverage.size(), 10u);
    EXPECT_EQ(spy.coverage[0], std::pair(9, 10));
    EXPECT_EQ(spy.coverage[4], std::pair(5, 14));
    EXPECT_EQ(spy.coverage[9], std::pair(0, 19));
  }
}

TEST(AffineSkeleton, ClockwiseAndDegenerateDrawNothing) {
  Canvas canvas(32, 16);
  const Vertex cases[][3] = {
      {{10, 0}, {20, 10}, {0, 10}},  // the worked triangle, clockwise
      {{0, 5}, {10, 5}, {20, 5}},    // one row
      {{0, 0}, {5, 5}, {10, 10}},    // collinear
      {{0, 0}, {10, 0}, {5, 10}},    // flat top with F right of T
      {{0, 0}, {5, 10}, {0, 0}},     // flat top of no width
      {{4, 0}, {9, 7}, {4, 0}},      // two vertices coincide
  };
  for (const auto& k : cases) {
    SpyFamily spy = Draw(canvas, k[0], k[1], k[2]);
    EXPECT_EQ(spy.starts, 0);
    EXPECT_TRUE(spy.runs.empty());
  }
}

TEST(AffineSkeleton, FlatTopStartsAtFAndStepsAlongTheTopEdge) {
  Canvas canvas(32, 16);
  // T = (10, 0), F = (0, 0), G = (5, 10).
  SpyFamily spy = Draw(canvas, {10, 0, 100, 0x50000, 0x300}, {0, 0, 0, 0x10000, 0x100}, {5, 10, -3, 0, 0});
  ASSERT_EQ(spy.runs.size(), 1u);
  EXPECT_EQ(spy.runs[0].lines, 10);
  EXPECT_EQ(spy.runs[0].leftX, 0);
  EXPECT_EQ(spy.runs[0].rightX, 10 << 16);
  EXPECT_EQ(spy.runs[0].leftStep, 32768);
  EXPECT_EQ(spy.runs[0].rightStep, -32768);
  EXPECT_EQ(spy.start, (std::array<int32_t, 3>{0, 0x10000, 0x100}));
  EXPECT_EQ(spy.row, (std::array<int32_t, 3>{0, -6553, -25}));            // (G - F) / 10
  EXPECT_EQ(spy.pixel, (std::array<int32_t, 3>{10, 0x6666, 0x33}));        // (T - F) / 10
  EXPECT_EQ(spy.coverage.front(), std::pair(0, 8));
  EXPECT_EQ(spy.coverage.back(), std::pair(5, 4));  // the last row is empty
}

TEST(AffineSkeleton, FlatBottomOnTheRightStartsAtT) {
  Canvas canvas(32, 16);
  // T = (0, 0), F = (5, 10), G = (10, 0).
  SpyFamily spy = Draw(canvas, {0, 0, 0, 0, 0}, {5, 10, -3, 10, 0x1000}, {10, 0, 30, -20, 0x10});
  ASSERT_EQ(spy.runs.size(), 1u);
  EXPECT_EQ(spy.runs[0].lines, 10);
  EXPECT_EQ(spy.runs[0].leftX, 0);
  EXPECT_EQ(spy.runs[0].rightX, 10 << 16);
  EXPECT_EQ(spy.runs[0].leftStep, 32768);
  EXPECT_EQ(spy.runs[0].rightStep, -32768);
  EXPECT_EQ(spy.row, (std::array<int32_t, 3>{0, 1, 0x199}));   // (F - T) / 10: -3 / 10 truncates to 0
  EXPECT_EQ(spy.pixel, (std::array<int32_t, 3>{3, -2, 1}));    // (G - T) / 10
  // A one-column flat bottom still draws; no width does not.
  EXPECT_EQ(Draw(canvas, {3, 0}, {3, 5}, {4, 0}).runs.size(), 1u);
  EXPECT_TRUE(Draw(canvas, {3, 0}, {3, 5}, {3, 0}).runs.empty());
}

TEST(AffineSkeleton, TwoRunsWithTheLeftEdgeEndingFirst) {
  Canvas canvas(32, 16);
  // T = (10, 0), F = (0, 4), G = (20, 10).
  SpyFamily spy = Draw(canvas, {10, 0, 0, 0, 0}, {0, 4, 400, 0x40000, 0x300}, {20, 10, 2000, -0x14000, 0x100});
  ASSERT_EQ(spy.runs.size(), 2u);
  EXPECT_EQ(spy.runs[0].lines, 4);
  EXPECT_EQ(spy.runs[0].leftStep, -163840);
  EXPECT_EQ(spy.runs[0].rightStep, 65536);
  EXPECT_EQ(spy.row, (std::array<int32_t, 3>{100, 0x10000, 0xC0}));
  // General-case pixel increments from g - h over the slope difference 229376:
  // FixedDivide(100); z: (-73728 / (229376 >> 6)) << 10; shade: -167 * 65536 / 229376.
  EXPECT_EQ(spy.pixel, (std::array<int32_t, 3>{28, -20480, -47}));
  EXPECT_TRUE(spy.leftEdgeChanged);
  EXPECT_EQ(spy.secondRow, (std::array<int32_t, 3>{266, -57344, -85}));  // along F to G over 6
  EXPECT_EQ(spy.runs[1].lines, 6);
  EXPECT_EQ(spy.runs[1].leftX, 0);  // set exactly to F.x
  EXPECT_EQ(spy.runs[1].leftStep, 218453);
  EXPECT_EQ(spy.runs[1].rightX, (10 << 16) + 4 * 65536);  // the right edge carries on
  ASSERT_EQ(spy.coverage.size(), 10u);
  EXPECT_EQ(spy.coverage[3], std::pair(0, 13));
  EXPECT_EQ(spy.coverage[4], std::pair(3, 14));
  EXPECT_EQ(spy.coverage[9], std::pair(19, 19));
}

TEST(AffineSkeleton, TwoRunsWithTheRightEdgeEndingFirst) {
  Canvas canvas(32, 16);
  // T = (10, 0), F = (0, 10), G = (20, 4).
  SpyFamily spy = Draw(canvas, {10, 0, 0, 0, 0}, {0, 10, -1, 0, 0}, {20, 4, 0, 0, 0});
  ASSERT_EQ(spy.runs.size(), 2u);
  EXPECT_EQ(spy.runs[0].lines, 4);
  EXPECT_EQ(spy.runs[1].lines, 6);
  EXPECT_EQ(spy.runs[1].rightX, 20 << 16);
  EXPECT_EQ(spy.runs[1].rightStep, EdgeSlope(-20, 6));
  EXPECT_EQ(spy.runs[1].leftX, (10 << 16) - 4 * 65536);
  EXPECT_FALSE(spy.leftEdgeChanged);
  EXPECT_EQ(spy.row[0], 0);  // -1 over 10 rows truncates to 0
  EXPECT_EQ(spy.coverage[8], std::pair(1, 2));
  EXPECT_EQ(spy.coverage[9], std::pair(0, -1));  // rightX ends at 2/65536: an empty row
}

TEST(AffineSkeleton, TwoRowEdgesHalveTowardMinusInfinity) {
  Canvas canvas(32, 16);
  // T = (4, 0), F = (0, 2), G = (8, 2): both edges over 2 rows, z and u differ by -3.
  SpyFamily spy = Draw(canvas, {4, 0, 0, 0, 0}, {0, 2, -3, -3, -3}, {8, 2, 0, 0, 0});
  EXPECT_EQ(spy.row, (std::array<int32_t, 3>{-2, -2, -2}));
  EXPECT_EQ(spy.runs[0].leftStep, -131072);
}

TEST(FanWalk, OrderAndReverse) {
  Polygon pentagon({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  std::vector<std::array<int, 3>> calls;
  auto record = [&](VertexRecord* a, VertexRecord* b, VertexRecord* c) {
    calls.push_back({int(a - pentagon.vertices), int(b - pentagon.vertices), int(c - pentagon.vertices)});
  };
  WalkFan(pentagon.record(), 0, record);
  EXPECT_EQ(calls, (std::vector<std::array<int, 3>>{{0, 3, 4}, {0, 2, 3}, {0, 1, 2}}));
  calls.clear();
  WalkFan(pentagon.record(), 1, record);
  EXPECT_EQ(calls, (std::vector<std::array<int, 3>>{{0, 4, 3}, {0, 3, 2}, {0, 2, 1}}));
  calls.clear();
  pentagon.record()->vertexCount = 2;
  WalkFan(pentagon.record(), 0, record);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
