// Perspective span families: one span template and one row-loop template.
//
// A family is a SpanFamily table of ten span routines and a driver that walks
// the rows of one trapezoid. Entries 0..7 are the perspective variants,
// index d + 2 sv + 4 su (d: drawing direction, 1 = right to left; sv, su: v,
// u decrease from the start end to the far end), so the pixel loop carries
// unsigned step magnitudes and no sign test; entries 8 and 9 are the affine
// routines for direction 0 and 1.
//
// Knobs the templates read, all from the family's Features:
//   lighting    unlit: the texel; flat: shadeRow[texel]; smooth: ShadeTable at
//               the row of shade + noise byte (signed, clamped to 0..31)
//   depth       test and store the depth entry
//   sampling    jitter: move each sample by the noise byte (under half a texel)
//   noise       (jitter, screen door or smooth) per-row seed and per-pixel
//               noise: the noise row loop
//   screenDoor  the screen-door rows: opacity test on the noise byte, 256 x 256
//               texels at 256 units, a span choice by the weights' bits
//               22..31, affine spans sampling their start, renormalisation
//               only while the denominator is above 0, signed row divisions
//               with whole quotients, strict 32-bit depth
//   NoiseFromRowX2  which right-to-left spans seed their noise from ditherRowX2
// and the row loop's drawing direction, a template parameter of its own.
//
// Numbers. Weights are 16.16 and proportional to 1/z. A coordinate has its
// texel index in bits 9..15 (128 x 128 families) or 8..15 (screen door) and
// wraps every 65536 units; the accumulators vAcc and uAcc hold coordinate <<
// 16, so the wrap is free. The perspective step from pixel j to j + 1 is F /
// G(j), G(j) = D(j) D(j + 1), D(j) = Ws n - dW j: G is a quadratic in j that
// `denom` follows by two differences, kept normalised (bit 31 set) by at most
// one doubling per pixel, each doubling moving the step bases one octave (256
// entries) down Exp2Table. A step is an Exp2Table read at the log index of
// denom, 2^16 F / G to the tables' precision (about 0.3 %).
//
// Depth. The 128 x 128 families keep the 16-bit rule on the entry's upper
// half: a pixel passes when (entry >> 16) <= (z >> 16), ties included, and
// stores the whole z. The screen-door families compare whole entries: entry
// < z passes. Texel 0 writes neither colour nor depth; depth, noise and shade
// advance on every pixel all the same.
#pragma once

#include <cstdint>

#include "../affine_spans.h"
#include "../checked.h"
#include "../features.h"
#include "../state.h"
#include "tables.h"
#include "x87.h"

// Whether a right-to-left span (direction 1) takes its noise from
// ditherRowX2: every span of the screen-door families, the perspective spans
// of the smooth-lit depth-tested one; ditherRowX otherwise.
constexpr bool NoiseFromRowX2(const Features& f, bool affineSpan) {
  return f.screenDoor || (f.smooth() && f.depth && !affineSpan);
}

typedef void (*SpanRoutine)(SpanRun& run);

struct SpanFamily {
  SpanRoutine routines[10];
};

// Exp2Table read base for index t: reads at t + 0..511 stay in the block.
// Above 7680 every entry read is 0 whichever base is used; below -8192 (out
// of contract) the reads are those of base -8192.
inline const int32_t* Exp2Base(int32_t t) {
  t = t < kExp2First ? kExp2First : t;
  t = t > kExp2BlockLast - 511 ? kExp2BlockLast - 511 : t;
  return gSpanTables.exp2Table + t;
}

// What a span's pixels read and never change, held in locals: a store
// through a byte pointer could alias the SpanRun, and the loops would reload.
struct PixelSource {
  const uint8_t* texels;
  const uint8_t* shadeRow;
  uint32_t opacityThreshold;
};

// Colour and depth of one pixel whose coordinates are v, u (<< 16), noise
// byte d, depth z and shade.
template <Features R, bool kAffine>
inline void DrawPixel(const PixelSource& p, uint8_t* out, uint32_t* depth, uint32_t v, uint32_t u, uint32_t d,
                      uint32_t z, int32_t shade) {
  if constexpr (R.screenDoor) {
    if (d >= p.opacityThreshold) return;
  }
  if constexpr (R.jitter()) {
    // Offsets d and d ^ 0xAA units; the unlit and flat affine routines
    // without depth give v the second one.
    constexpr bool kSwap = kAffine && !R.depth;
    v += (kSwap ? d ^ 0xAAu : d) << 16;
    u += (kSwap ? d : d ^ 0xAAu) << 16;
  }
  static_assert(R.texels() == (R.screenDoor ? TexelLayout{256, 256} : TexelLayout{128, 512}),
                "the rows read the texels the contract gives their handler");
  uint8_t texel;
  if constexpr (R.screenDoor) {
    texel = p.texels[((v >> 16) & 0xFF00u) | (u >> 24)];
  } else {
    texel = p.texels[((v >> 18) & 0x3F80u) | (u >> 25)];
  }
  if (texel == 0) return;
  if constexpr (R.depth) {
    if constexpr (R.screenDoor) {
      if (*depth >= z) return;
    } else {
      if (!PassesUpperHalf(*depth, z)) return;
    }
    *depth = z;
  }
  if constexpr (R.lighting == Lighting::kUnlit) {
    *out = texel;
  } else if constexpr (R.lighting == Lighting::kFlat) {
    *out = p.shadeRow[texel];
  } else {
    *out = p.shadeRow[SmoothShadeOffset(shade + static_cast<int32_t>(d)) | texel];
  }
}

// Span routine kEntry of family R.
template <Features R, int kEntry>
void Span(SpanRun& run) {
  constexpr bool kAffine = kEntry >= 8;
  constexpr int kDirection = kAffine ? kEntry - 8 : kEntry & 1;
  constexpr bool kVDown = !kAffine && (kEntry & 2) != 0;
  constexpr bool kUDown = !kAffine && (kEntry & 4) != 0;
  constexpr int kStep = kDirection ? -1 : 1;
  constexpr bool kX2 = kDirection == 1 && NoiseFromRowX2(R, kAffine);

  const PixelSource source{run.texels, run.shadeRow, run.opacityThreshold};
  [[maybe_unused]] const uint32_t zDx = run.zDx;
  [[maybe_unused]] const int32_t shadeDx = run.shadeDx;
  uint8_t* out = run.pixel;
  uint8_t* const end = out + kStep * run.spanLength;
  [[maybe_unused]] uint32_t* depth = run.depth;
  uint32_t v = run.vAcc, u = run.uAcc;
  [[maybe_unused]] uint32_t z = run.spanZ;
  [[maybe_unused]] int32_t shade = run.spanShade;
  [[maybe_unused]] uint32_t noise = 0;
  if constexpr (R.noise())
    noise = (kX2 ? run.ditherRowX2 : run.ditherRowX)[run.noiseColumn & 7] ^ (run.noiseSeed & 0xFFu);

  // The steps of everything but the coordinates, after each pixel.
  auto next = [&] {
    if constexpr (R.noise()) noise ^= noise >> 6;
    if constexpr (R.depth) z += zDx;
    if constexpr (R.lighting == Lighting::kSmooth) shade += shadeDx;
    out += kStep;
    if constexpr (R.depth) depth += kStep;
  };

  if constexpr (kAffine) {
    const uint32_t vDx = run.vDx, uDx = run.uDx;
    do {
      // The opaque routines sample one step past the start, as the
      // perspective ones do; the screen-door ones sample the start itself.
      if constexpr (!R.screenDoor) {
        v += vDx;
        u += uDx;
      }
      DrawPixel<R, true>(source, out, depth, v, u, noise & 0xFFu, z, shade);
      if constexpr (R.screenDoor) {
        v += vDx;
        u += uDx;
      }
      next();
    } while (out != end);
  } else {
    const uint16_t* const stepIndex = gSpanTables.stepIndex;
    uint32_t denom = run.denom, denomStep = run.denomStep, denomStep2 = run.denomStep2;
    int32_t vBase = run.vStepBase, uBase = run.uStepBase;
    const int32_t* vSteps = Exp2Base(vBase);
    const int32_t* uSteps = Exp2Base(uBase);
    do {
      // The log index of denom before this pixel's step: no value needs to
      // live across the iteration for it.
      const int32_t index = stepIndex[denom >> 23];
      const uint32_t dv = static_cast<uint32_t>(vSteps[index]), du = static_cast<uint32_t>(uSteps[index]);
      v = kVDown ? v - dv : v + dv;
      u = kUDown ? u - du : u + du;
      denom -= denomStep;
      const int32_t signedDenom = static_cast<int32_t>(denom);
      if (__builtin_expect(R.screenDoor ? signedDenom > 0 : signedDenom >= 0, 0)) {
        denom <<= 1;
        denomStep <<= 1;
        denomStep2 <<= 1;
        vBase -= 256;
        uBase -= 256;
        vSteps = Exp2Base(vBase);
        uSteps = Exp2Base(uBase);
      }
      denomStep -= denomStep2;
      DrawPixel<R, false>(source, out, depth, v, u, noise & 0xFFu, z, shade);
      next();
    } while (out != end);
  }
}

// Per-span perspective setup from the span's length, end weights (16.16)
// and end coordinates; answers the variant bits 2 sv + 4 su. P, Q, R, Fv and
// Fu are formed in x87 arithmetic at the precision the driver set (64-bit
// mantissas for the opaque families, 24-bit for the screen-door ones, where
// every product and sum rounds as it is formed) from exact integer operands,
// then rounded to single precision; only their exponents and mantissas are
// used.
inline int SetupPerspectiveSpan(SpanRun& run, int n, uint32_t ws, uint32_t we, uint32_t vs, uint32_t ve,
                                uint32_t us, uint32_t ue) {
  const int32_t dv = static_cast<int32_t>(ve - vs), du = static_cast<int32_t>(ue - us);
  // A coordinate that does not change counts as rising by one unit.
  const uint32_t fv = dv == 0 ? 1u : dv < 0 ? 0u - static_cast<uint32_t>(dv) : static_cast<uint32_t>(dv);
  const uint32_t fu = du == 0 ? 1u : du < 0 ? 0u - static_cast<uint32_t>(du) : static_cast<uint32_t>(du);

  const long double dW = static_cast<int32_t>(ws - we);
  const long double nWs = X87Multiply(n, ws);
  const long double dWnWs = X87Multiply(dW, nWs);
  const long double r = X87Multiply(X87Multiply(dW, dW), 2);
  const long double weNWs = X87Multiply(we, nWs);
  const float p = X87Single(X87Add(X87Multiply(nWs, nWs), -dWnWs));
  const float q = X87Single(X87Add(X87Multiply(dWnWs, 2), -r));  // |Q|: Q = R - 2 dW n Ws < 0
  const float rr = X87Single(r);
  const float fV = X87Single(X87Multiply(fv, weNWs));
  const float fU = X87Single(X87Multiply(fu, weNWs));

  // All five are positive and normal: bits >> 23 is the biased exponent,
  // (bits >> 15) & 0xFF the top 8 bits of the mantissa.
  auto bitsOf = [](float f) {
    uint32_t bits;
    __builtin_memcpy(&bits, &f, sizeof bits);
    return bits;
  };
  const uint32_t pBits = bitsOf(p), qBits = bitsOf(q), rBits = bitsOf(rr);
  const uint32_t ePBiased = pBits >> 23;
  // The 24-bit mantissa with its hidden bit, << 8.
  auto mantissa = [](uint32_t bits) { return (bits << 8) | 0x80000000u; };
  // Q and R in the units of P. For n = 1 they can exceed P; the one pixel
  // is drawn before either is used.
  auto scaled = [&](uint32_t bits) {
    const uint32_t k = ePBiased - (bits >> 23);
    return k > 31 ? 0u : mantissa(bits) >> k;
  };
  run.denom = mantissa(pBits);
  run.denomStep = scaled(qBits);
  run.denomStep2 = scaled(rBits);
  // Step base 2048 + 256 (eP - 1) - log2 F, with log2 F = 256 eF +
  // Log2Table[top 8 mantissa bits] (8.8 fixed); the exponents' biases cancel.
  auto stepBase = [&](float f) {
    const uint32_t bits = bitsOf(f);
    return 1792 + 256 * (static_cast<int32_t>(ePBiased) - static_cast<int32_t>(bits >> 23)) -
           Log2Table()[(bits >> 15) & 0xFF];
  };
  run.vStepBase = stepBase(fV);
  run.uStepBase = stepBase(fU);
  run.vAcc = vs << 16;
  run.uAcc = us << 16;
  return (dv < 0 ? 2 : 0) | (du < 0 ? 4 : 0);
}

// Steps one edge in place for the next row and recovers u and v there: the
// weighted coordinates over the weight's integer part (0 taken as 1),
// shifted back. The opaque rows divide unsigned and keep 16 bits of
// quotient; the screen-door rows divide signed and keep the whole quotient.
template <bool kScreenDoor>
inline void StepEdge(SpanEdge& e) {
  const uint32_t w = static_cast<uint32_t>(e.w) + static_cast<uint32_t>(e.wStep);
  const uint32_t uw = static_cast<uint32_t>(e.uw) + static_cast<uint32_t>(e.uwStep);
  const uint32_t vw = static_cast<uint32_t>(e.vw) + static_cast<uint32_t>(e.vwStep);
  e.w = static_cast<int32_t>(w);
  e.uw = static_cast<int32_t>(uw);
  e.vw = static_cast<int32_t>(vw);
  uint32_t d = w >> 16;
  d = d == 0 ? 1 : d;
  if constexpr (kScreenDoor) {
    e.u = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(uw) / static_cast<int32_t>(d)) << e.uvShift);
    e.v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(vw) / static_cast<int32_t>(d)) << e.uvShift);
  } else {
    e.u = static_cast<int32_t>(((uw / d) & 0xFFFFu) << e.uvShift);
    e.v = static_cast<int32_t>(((vw / d) & 0xFFFFu) << e.uvShift);
  }
}

// The row loop of every family: lineCount rows of one trapezoid drawn in
// direction kDirection. Each row steps the edges in place first (so the
// values used are those of the row's lower boundary), recovers u and v at
// both ends, and draws columns left.x >> 16 .. (right.x >> 16) - 1 from the
// start end. On return the edges, z, shade, noiseSeed, rowPtr and
// depthRowPtr have advanced past the rows and lineCount is -1.
template <Features R, int kDirection>
void RowLoop(SpanState& s) {
  const SpanRoutine* const routines = s.familyTable->routines;
  SpanRun& run = gSpanTables.run;
  run.texels = s.texels;
  run.shadeRow = s.shadeRow;
  run.ditherRowX = gTarget.frame.ditherRowX;
  run.ditherRowX2 = gTarget.frame.ditherRowX2;
  run.opacityThreshold = static_cast<uint32_t>(s.opacityThreshold);
  run.zDx = static_cast<uint32_t>(s.zDx);
  run.shadeDx = s.shadeDx;
  const SpanEdge& startEdge = kDirection ? s.right : s.left;
  const SpanEdge& endEdge = kDirection ? s.left : s.right;

  while (--s.lineCount >= 0) {
    if constexpr (R.smooth()) s.shade += s.shadeStep;
    if constexpr (R.depth) s.z = static_cast<int32_t>(static_cast<uint32_t>(s.z) + static_cast<uint32_t>(s.zStep));
    StepEdge<R.screenDoor>(s.right);
    StepEdge<R.screenDoor>(s.left);
    s.left.x += s.left.step;
    s.right.x += s.right.step;
    uint8_t* const row = s.rowPtr;
    uint8_t* const depthRow = s.depthRowPtr;
    const uint32_t seed = s.noiseSeed;
    s.rowPtr = row + s.pitch;
    if constexpr (R.depth) s.depthRowPtr = depthRow + s.depthPitch;
    if constexpr (R.noise()) s.noiseSeed = seed ^ (seed >> 6);
    const int first = s.left.x >> 16, end = s.right.x >> 16;
    const int n = end - first;
    if (n <= 0 || !RAMP8_CHECK(CheckedSpan("RowLoop", row, depthRow, first, end, R.depth))) continue;
    const uint32_t ws = static_cast<uint32_t>(startEdge.w), we = static_cast<uint32_t>(endEdge.w);
    const uint32_t us = static_cast<uint32_t>(startEdge.u), ue = static_cast<uint32_t>(endEdge.u);
    const uint32_t vs = static_cast<uint32_t>(startEdge.v), ve = static_cast<uint32_t>(endEdge.v);
    const int x = kDirection ? end - 1 : first;
    run.pixel = row + x;
    run.spanLength = n;
    if constexpr (R.depth) {
      run.depth = reinterpret_cast<uint32_t*>(depthRow) + x;
      run.spanZ = static_cast<uint32_t>(s.z);
    }
    if constexpr (R.smooth()) run.spanShade = s.shade;
    if constexpr (R.noise()) {
      run.noiseSeed = seed;
      run.noiseColumn = kDirection ? end : first;
    }
    bool affine;
    if constexpr (R.screenDoor) {
      affine = static_cast<int32_t>(we - ws) > 0 || ((ws ^ we) & 0xFFC00000u) == 0;
    } else {
      affine = static_cast<int32_t>(ws - we) < 0x800000;
    }
    int entry;
    if (affine) {
      run.vDx = static_cast<uint32_t>(static_cast<int32_t>((ve - vs) << 8) / n) << 8;
      run.uDx = static_cast<uint32_t>(static_cast<int32_t>((ue - us) << 8) / n) << 8;
      run.vAcc = vs << 16;
      run.uAcc = us << 16;
      entry = 8 + kDirection;
    } else {
      entry = kDirection | SetupPerspectiveSpan(run, n, ws, we, vs, ve, us, ue);
    }
    routines[entry](run);
  }
}
