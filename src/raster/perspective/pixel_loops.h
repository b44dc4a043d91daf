// The perspective pixel loop in i386 assembly. On i386 the C++ span
// (Span<features, entry> in spans.h, the loop's plain twin, which the tests
// compare with it bit for bit) keeps u and the denominator on the stack, so
// every pixel waits for a store and a reload. Here every loop-carried value
// lives in a register: v, u, the denominator and the output pointer in
// general registers; the denominator's step and second difference, the
// running depth, noise and shade and their steps in SSE registers. What is
// constant is read from the span's SpanRun (gSpanTables.run, so the step
// index table is at a fixed offset from it) through ebp, which the loop saves
// and restores around itself, as it does ebx, so it runs alike in
// frame-pointer, sanitized and position-independent builds.
//
// One loop serves every perspective family; its features and the entry's
// direction and signs switch its parts in and out at assembly time (.if).
// The loop renormalises the denominator itself while both step tables can
// move down as plain pointers (SpanRun::renormals); the renormalisation that
// would reach a table clamp, and the rest of its pixel, are the twin's C++.
// The affine spans (entries 8 and 9) are the twin's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spans.h"

#if defined(__i386__)

// The step tables at bases vBase and uBase (Exp2Base), and how many times
// both can move 256 entries down as plain pointers, each still where
// Exp2Base puts its index: none when a base is clamped (from above its
// pointer stays while the index falls), otherwise until one would pass the
// bottom of the table.
inline void StartStepTables(SpanRun& run, int32_t vBase, int32_t uBase) {
  constexpr int32_t kTop = kExp2BlockLast - 511;
  const int32_t low = vBase < uBase ? vBase : uBase, high = vBase < uBase ? uBase : vBase;
  if (low >= kExp2First && high <= kTop) {
    run.vSteps = gSpanTables.exp2Table + vBase;
    run.uSteps = gSpanTables.exp2Table + uBase;
    run.renormals = (low - kExp2First) >> 8;
  } else {
    run.vSteps = Exp2Base(vBase);
    run.uSteps = Exp2Base(uBase);
    run.renormals = 0;
  }
}

// Draws the span's pixels from run.pixel on until run.end (answers false),
// or until the denominator needs a renormalisation beyond run.renormals
// (answers true): then v, u and denom have taken that pixel's steps and
// denomStep has not, as at the twin's test, and vAcc, uAcc, denom,
// denomStep, denomStep2, pixel, spanZ, spanShade, noise, vSteps, uSteps and
// renormals hold what the loop carried.
//
// Per pixel, as Span<R, entry> and DrawPixel<R, false>: the steps; the
// screen door (noise byte < opacity); the depth test (the entry's upper half
// not above z's, or for the screen-door families the whole entry below z),
// taken before the texel since both are pure tests; the texel at
// ((v >> 18) & 0x3F80) | (u >> 25), or ((v >> 16) & 0xFF00) | (u >> 24) for
// the screen-door layout, jittered by the noise byte d (v by d, u by d ^ 0xAA)
// for the jittered families; texel 0 draws nothing; the depth store; the
// colour: the texel, shadeRow[texel], or ShadeTable at the clamped row of
// shade + d (smoothRows) and the texel.
template <Features R, int kEntry>
inline bool RunPixelLoop(SpanRun& run) {
  // The features as bits for .if: 1 flat, 2 smooth, 4 depth, 8 noise, 16
  // jitter, 32 screen door; the entry's bits are direction, v down, u down.
  constexpr int kKind = (R.lighting == Lighting::kFlat) | (R.smooth() << 1) | (R.depth << 2) | (R.noise() << 3) |
                        (R.jitter() << 4) | (R.screenDoor << 5);
  // gSpanTables.stepIndex from gSpanTables.run.
  constexpr int kStepIndexFromRun =
      static_cast<int>(offsetof(SpanTables, stepIndex)) - static_cast<int>(offsetof(SpanTables, run));
  uintptr_t io = reinterpret_cast<uintptr_t>(&run);
  asm volatile(
      "pushl %%ebp\n\t"
      "pushl %%ebx\n\t"
      "movl %%eax, %%ebp\n\t"
      "movl %c[v](%%ebp), %%esi\n\t"
      "movl %c[u](%%ebp), %%edi\n\t"
      "movl %c[denom](%%ebp), %%ebx\n\t"
      "movl %c[out](%%ebp), %%ecx\n\t"
      "movd %c[step](%%ebp), %%xmm1\n\t"
      "movd %c[step2](%%ebp), %%xmm2\n\t"
      ".if %c[kind] & 4\n\t"
      "movd %c[z](%%ebp), %%xmm0\n\t"
      "movd %c[zdx](%%ebp), %%xmm3\n\t"
      ".endif\n\t"
      ".if %c[kind] & 8\n\t"
      "movd %c[noisev](%%ebp), %%xmm4\n\t"
      ".endif\n\t"
      ".if %c[kind] & 2\n\t"
      "movd %c[shade](%%ebp), %%xmm5\n\t"
      "movd %c[shadedx](%%ebp), %%xmm6\n\t"
      ".endif\n"
      "1:\n\t"
      // index = stepIndex[denom >> 23]; v and u step by their tables there.
      "movl %%ebx, %%eax\n\t"
      "shrl $23, %%eax\n\t"
      "movzwl %c[index](%%ebp,%%eax,2), %%eax\n\t"
      "movl %c[vsteps](%%ebp), %%edx\n\t"
      ".if %c[entry] & 2\n\t"
      "subl (%%edx,%%eax,4), %%esi\n\t"
      ".else\n\t"
      "addl (%%edx,%%eax,4), %%esi\n\t"
      ".endif\n\t"
      "movl %c[usteps](%%ebp), %%edx\n\t"
      ".if %c[entry] & 4\n\t"
      "subl (%%edx,%%eax,4), %%edi\n\t"
      ".else\n\t"
      "addl (%%edx,%%eax,4), %%edi\n\t"
      ".endif\n\t"
      // denom -= denomStep; renormalise once the top bit is clear (and, for
      // the screen-door families, denom is not 0).
      "movd %%xmm1, %%edx\n\t"
      "subl %%edx, %%ebx\n\t"
      ".if %c[kind] & 32\n\t"
      "testl %%ebx, %%ebx\n\t"
      "jg 5f\n\t"
      ".else\n\t"
      "jns 5f\n\t"
      ".endif\n"
      "6:\n\t"
      "psubd %%xmm2, %%xmm1\n\t"
      ".if %c[kind] & 32\n\t"
      "movd %%xmm4, %%eax\n\t"
      "movzbl %%al, %%eax\n\t"
      "cmpl %c[opacity](%%ebp), %%eax\n\t"
      "jae 2f\n\t"
      ".endif\n\t"
      ".if %c[kind] & 4\n\t"
      "movd %%xmm0, %%eax\n\t"
      "movl %c[bias](%%ebp), %%edx\n\t"
      ".if %c[kind] & 32\n\t"
      "cmpl %%eax, (%%edx,%%ecx,4)\n\t"
      "jae 2f\n\t"
      ".else\n\t"
      "orl $0xFFFF, %%eax\n\t"
      "cmpl %%eax, (%%edx,%%ecx,4)\n\t"
      "ja 2f\n\t"
      ".endif\n\t"
      ".endif\n\t"
      // Smooth: the shade table row of shade + d, kept in xmm7.
      ".if %c[kind] & 2\n\t"
      "movd %%xmm4, %%edx\n\t"
      "movzbl %%dl, %%edx\n\t"
      "movd %%edx, %%xmm7\n\t"
      "paddd %%xmm5, %%xmm7\n\t"
      "movd %%xmm7, %%edx\n\t"
      "movzbl %%dh, %%edx\n\t"
      "movl %c[rows](%%ebp), %%eax\n\t"
      "movzwl (%%eax,%%edx,2), %%edx\n\t"
      "movd %%edx, %%xmm7\n\t"
      ".endif\n\t"
      ".if %c[kind] & 16\n\t"
      "movd %%xmm4, %%eax\n\t"
      "movzbl %%al, %%eax\n\t"
      "movl %%eax, %%edx\n\t"
      "shll $16, %%edx\n\t"
      "addl %%esi, %%edx\n\t"
      "shrl $18, %%edx\n\t"
      "andl $0x3F80, %%edx\n\t"
      "xorl $0xAA, %%eax\n\t"
      "shll $16, %%eax\n\t"
      "addl %%edi, %%eax\n\t"
      "shrl $25, %%eax\n\t"
      "orl %%edx, %%eax\n\t"
      ".elseif %c[kind] & 32\n\t"
      "movl %%esi, %%eax\n\t"
      "shrl $16, %%eax\n\t"
      "andl $0xFF00, %%eax\n\t"
      "movl %%edi, %%edx\n\t"
      "shrl $24, %%edx\n\t"
      "orl %%edx, %%eax\n\t"
      ".else\n\t"
      "movl %%esi, %%eax\n\t"
      "shrl $18, %%eax\n\t"
      "andl $0x3F80, %%eax\n\t"
      "movl %%edi, %%edx\n\t"
      "shrl $25, %%edx\n\t"
      "orl %%edx, %%eax\n\t"
      ".endif\n\t"
      "addl %c[texels](%%ebp), %%eax\n\t"
      "movzbl (%%eax), %%eax\n\t"
      "testl %%eax, %%eax\n\t"
      "jz 2f\n\t"
      ".if %c[kind] & 4\n\t"
      "movl %c[bias](%%ebp), %%edx\n\t"
      "movd %%xmm0, (%%edx,%%ecx,4)\n\t"
      ".endif\n\t"
      ".if %c[kind] & 1\n\t"
      "movl %c[shaderow](%%ebp), %%edx\n\t"
      "movzbl (%%edx,%%eax), %%eax\n\t"
      ".endif\n\t"
      ".if %c[kind] & 2\n\t"
      "movd %%xmm7, %%edx\n\t"
      "orl %%edx, %%eax\n\t"
      "addl %c[shaderow](%%ebp), %%eax\n\t"
      "movzbl (%%eax), %%eax\n\t"
      ".endif\n\t"
      "movb %%al, (%%ecx)\n"
      "2:\n\t"
      // Every pixel steps the noise, the depth and the shade, drawn or not.
      ".if %c[kind] & 8\n\t"
      "movdqa %%xmm4, %%xmm7\n\t"
      "psrld $6, %%xmm7\n\t"
      "pxor %%xmm7, %%xmm4\n\t"
      ".endif\n\t"
      ".if %c[kind] & 4\n\t"
      "paddd %%xmm3, %%xmm0\n\t"
      ".endif\n\t"
      ".if %c[kind] & 2\n\t"
      "paddd %%xmm6, %%xmm5\n\t"
      ".endif\n\t"
      ".if %c[entry] & 1\n\t"
      "decl %%ecx\n\t"
      ".else\n\t"
      "incl %%ecx\n\t"
      ".endif\n\t"
      "cmpl %c[end](%%ebp), %%ecx\n\t"
      "jne 1b\n\t"
      "xorl %%eax, %%eax\n\t"
      "jmp 7f\n"
      // Renormalisation: denom and both differences doubled, the step
      // tables an octave (256 entries) down.
      "5:\n\t"
      "decl %c[renormals](%%ebp)\n\t"
      "js 3f\n\t"
      "addl %%ebx, %%ebx\n\t"
      "paddd %%xmm1, %%xmm1\n\t"
      "paddd %%xmm2, %%xmm2\n\t"
      "subl $1024, %c[vsteps](%%ebp)\n\t"
      "subl $1024, %c[usteps](%%ebp)\n\t"
      "jmp 6b\n"
      // Leaving for the twin's renormalisation: what the loop carries goes
      // back to the span (at the span's end it is dead).
      "3:\n\t"
      "movl $1, %%eax\n\t"
      "movl %%esi, %c[v](%%ebp)\n\t"
      "movl %%edi, %c[u](%%ebp)\n\t"
      "movl %%ebx, %c[denom](%%ebp)\n\t"
      "movl %%ecx, %c[out](%%ebp)\n\t"
      "movd %%xmm1, %c[step](%%ebp)\n\t"
      "movd %%xmm2, %c[step2](%%ebp)\n\t"
      ".if %c[kind] & 4\n\t"
      "movd %%xmm0, %c[z](%%ebp)\n\t"
      ".endif\n\t"
      ".if %c[kind] & 8\n\t"
      "movd %%xmm4, %c[noisev](%%ebp)\n\t"
      ".endif\n\t"
      ".if %c[kind] & 2\n\t"
      "movd %%xmm5, %c[shade](%%ebp)\n\t"
      ".endif\n"
      "7:\n\t"
      "popl %%ebx\n\t"
      "popl %%ebp"
      : "+a"(io)
      : [v] "i"(offsetof(SpanRun, vAcc)), [u] "i"(offsetof(SpanRun, uAcc)), [denom] "i"(offsetof(SpanRun, denom)),
        [step] "i"(offsetof(SpanRun, denomStep)), [step2] "i"(offsetof(SpanRun, denomStep2)),
        [out] "i"(offsetof(SpanRun, pixel)), [z] "i"(offsetof(SpanRun, spanZ)), [zdx] "i"(offsetof(SpanRun, zDx)),
        [noisev] "i"(offsetof(SpanRun, noise)), [shade] "i"(offsetof(SpanRun, spanShade)),
        [shadedx] "i"(offsetof(SpanRun, shadeDx)), [index] "i"(kStepIndexFromRun),
        [rows] "i"(offsetof(SpanRun, smoothRows)), [vsteps] "i"(offsetof(SpanRun, vSteps)),
        [usteps] "i"(offsetof(SpanRun, uSteps)), [texels] "i"(offsetof(SpanRun, texels)),
        [shaderow] "i"(offsetof(SpanRun, shadeRow)), [opacity] "i"(offsetof(SpanRun, opacityThreshold)),
        [end] "i"(offsetof(SpanRun, end)), [bias] "i"(offsetof(SpanRun, depthBias)),
        [renormals] "i"(offsetof(SpanRun, renormals)), [entry] "i"(kEntry), [kind] "i"(kKind)
      : "ecx", "edx", "esi", "edi", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "cc", "memory");
  return io != 0;
}

// Perspective span routine kEntry (0..7) of family R through the loop:
// the same pixels, depth entries and order as Span<R, kEntry>.
template <Features R, int kEntry>
void LoopSpan(SpanRun& run) {
  static_assert(R.perspective() && kEntry < 8);
  constexpr int kDirection = kEntry & 1;
  constexpr int kStep = kDirection ? -1 : 1;
  constexpr bool kX2 = kDirection == 1 && NoiseFromRowX2(R, false);
  int32_t vBase = run.vStepBase, uBase = run.uStepBase;
  StartStepTables(run, vBase, uBase);
  int32_t safe = run.renormals;
  if constexpr (R.smooth()) run.smoothRows = kSmoothRowOffsets.data();
  run.end = run.pixel + kStep * run.spanLength;
  if constexpr (R.depth)
    run.depthBias = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(run.depth) -
                                          4 * reinterpret_cast<uintptr_t>(run.pixel));
  if constexpr (R.noise())
    run.noise = (kX2 ? run.ditherRowX2 : run.ditherRowX)[run.noiseColumn & 7] ^ (run.noiseSeed & 0xFFu);
  while (RunPixelLoop<R, kEntry>(run)) {
    // The loop made all its renormalisations; this one is the twin's, with
    // the bases' clamps, and so is the rest of its pixel.
    vBase -= 256 * (safe + 1);
    uBase -= 256 * (safe + 1);
    run.denom <<= 1;
    run.denomStep <<= 1;
    run.denomStep2 <<= 1;
    StartStepTables(run, vBase, uBase);
    safe = run.renormals;
    run.denomStep -= run.denomStep2;
    const PixelSource source{run.texels, run.shadeRow, run.opacityThreshold};
    uint32_t* const depth = reinterpret_cast<uint32_t*>(run.depthBias + 4 * reinterpret_cast<uintptr_t>(run.pixel));
    DrawPixel<R, false>(source, run.pixel, depth, run.vAcc, run.uAcc, run.noise & 0xFFu, run.spanZ, run.spanShade);
    run.noise ^= run.noise >> 6;
    run.spanZ += run.zDx;
    run.spanShade += run.shadeDx;
    run.pixel += kStep;
    if (run.pixel == run.end) break;
  }
}

// The span routine of entry kEntry of family R: the loop for the
// perspective entries.
template <Features R, int kEntry>
constexpr SpanRoutine FastestSpan() {
  if constexpr (kEntry < 8) {
    return &LoopSpan<R, kEntry>;
  } else {
    return &Span<R, kEntry>;
  }
}

#else

template <Features R, int kEntry>
constexpr SpanRoutine FastestSpan() {
  return &Span<R, kEntry>;
}

#endif
