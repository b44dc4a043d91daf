// Every primitive slot of both sets and every HandlerTable entry leaves the
// caller's x87 control word and MXCSR (control bits and sticky flags) as it
// found them, under unusual but valid precision and rounding settings.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>

#include "raster/polygon.h"
#include "raster/raster.h"
#include "textured_canvas.h"

namespace {

using textured_test::Canvas;
using textured_test::kFrameFill;
using textured_test::Polygon;
using textured_test::Texture;

uint16_t X87ControlWord() {
  uint16_t w;
  asm volatile("fnstcw %0" : "=m"(w));
  return w;
}
void SetX87ControlWord(uint16_t w) { asm volatile("fldcw %0" : : "m"(w)); }

struct FloatState {
  const char* what;
  uint16_t x87;
  uint32_t mxcsr;
};
// x87: bits 8-9 precision (3: 64-bit mantissa, 0: 24-bit), bits 10-11
// rounding (3: toward zero, 2: up). MXCSR: bits 13-14 rounding, bit 15 flush
// to zero, bit 6 denormals are zero, bit 0 a sticky invalid flag.
constexpr FloatState kStates[] = {
    {"64-bit precision, toward zero", 0x0F7F, 0x7F80},
    {"24-bit precision, up; flush to zero, denormals zero, a sticky flag", 0x087F, 0xDFC1},
};

// One small counter-clockwise triangle; its callee reports whether it drew.
struct Triangle {
  Canvas canvas{24, 16};
  Texture texture;
  Polygon polygon{{{4, 2}, {2, 12}, {14, 12}}, texture.data()};

  Triangle() {
    polygon.record()->shade = 12 << 16;
    polygon.material.opacity = 255;
    for (int i = 0; i < 3; ++i) {
      polygon[i].screenZ = 0x10000;
      polygon[i].shade = (4 + 9 * i) << 16;
    }
  }
  bool Drew() {
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x)
        if (canvas.Pixel(x, y) != kFrameFill) return true;
    return false;
  }
};

// Runs call under each state; the state after it must be the state before.
template <typename Call>
void ExpectStateKept(const char* name, int index, Call&& call) {
  const uint16_t savedX87 = X87ControlWord();
  const uint32_t savedMxcsr = _mm_getcsr();
  for (const FloatState& state : kStates) {
    Triangle t;
    SetX87ControlWord(state.x87);
    _mm_setcsr(state.mxcsr);
    const uint16_t x87Before = X87ControlWord();
    const uint32_t mxcsrBefore = _mm_getcsr();
    call(t);
    const uint16_t x87After = X87ControlWord();
    const uint32_t mxcsrAfter = _mm_getcsr();
    SetX87ControlWord(savedX87);
    _mm_setcsr(savedMxcsr);
    ASSERT_EQ(x87Before, state.x87) << "the control word did not take";
    ASSERT_EQ(mxcsrBefore, state.mxcsr) << "MXCSR did not take";
    EXPECT_EQ(x87After, state.x87) << name << " " << index << ": " << state.what;
    EXPECT_EQ(mxcsrAfter, state.mxcsr) << name << " " << index << ": " << state.what;
    EXPECT_TRUE(t.Drew()) << name << " " << index << " drew nothing";
  }
}

TEST(FloatingPointState, SlotsAndHandlersKeepTheCallersState) {
  for (int i = 0; i < 14; ++i) {
    ExpectStateKept("plain slot", i, [&](Triangle& t) { kPlainPrimitives[i](t.polygon.record(), 0); });
    ExpectStateKept("depth slot", i, [&](Triangle& t) { kDepthPrimitives[i](t.polygon.record(), 0); });
  }
  for (int i = 0; i < 64; ++i) {
    ExpectStateKept("handler", i, [&](Triangle& t) {
      Polygon& p = t.polygon;
      HandlerTable[i](p.record(), &p[0], &p[1], &p[2]);
    });
  }
}

}  // namespace
