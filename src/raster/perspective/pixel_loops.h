// The perspective pixel loops of the unlit and flat-lit families, with and
// without the 16-bit depth rule, in i386 assembly: on i386 the C++ span
// (Span<features, entry> in spans.h, its plain twin, which the tests compare
// with it bit for bit) keeps u and the denominator on the stack, and every
// pixel waits for a store and a reload. Here the loop-carried values live in
// registers: v, u, the denominator and the output pointer in general
// registers, the denominator's step and second difference and, for the depth
// families, the running depth and its step in SSE registers. Everything
// constant is read from the loop record through ebp (saved and restored
// around the loop, as is ebx, so the loop runs in frame-pointer and
// position-independent builds alike). The loop stops at the span's end or at
// the first pixel whose denominator lost its top bit; the renormalisation and
// the rest of that pixel are C++, as in the twin.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spans.h"

// The families with a loop here: unlit and flat-lit, fast sampling, opaque,
// with or without depth.
constexpr bool HasPixelLoop(const Features& f) {
  return f.perspective() && !f.noise() && f.lighting != Lighting::kSmooth;
}

#if defined(__i386__)

// What the loop reads and carries. v, u (coordinates << 16), denom,
// denomStep, out and z go in and come out advanced; the rest is constant.
struct PixelLoop {
  uint32_t v, u, denom, denomStep;
  uint8_t* out;
  uint32_t z;
  uint32_t denomStep2, zDx;
  const uint16_t* stepIndex;
  const int32_t* vSteps;
  const int32_t* uSteps;
  const uint8_t* texels;
  const uint8_t* shadeRow;
  const uint8_t* end;
  uint32_t depthBias;  // depth entry address minus 4 * pixel address, modulo 2^32
  int32_t renormals;   // renormalisations the loop may make itself (neither step base reaches a clamp)
};

// Draws pixels from loop.out on until loop.end (answers false) or until the
// denominator needs a renormalisation beyond loop.renormals (answers true):
// then v, u and denom have taken that pixel's steps and denomStep has not,
// as at the twin's test. Within loop.renormals the loop renormalises itself:
// denom, denomStep and denomStep2 doubled, both step tables 256 entries
// down.
template <bool kDirection, bool kVDown, bool kUDown, bool kFlat, bool kDepth>
inline bool RunPixelLoop(PixelLoop& loop) {
  uintptr_t io = reinterpret_cast<uintptr_t>(&loop);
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
      ".if %c[depth]\n\t"
      "movd %c[z](%%ebp), %%xmm0\n\t"
      "movd %c[zdx](%%ebp), %%xmm3\n\t"
      ".endif\n"
      "1:\n\t"
      // index = stepIndex[denom >> 23]; v and u step by their tables there.
      "movl %%ebx, %%eax\n\t"
      "shrl $23, %%eax\n\t"
      "movl %c[index](%%ebp), %%edx\n\t"
      "movzwl (%%edx,%%eax,2), %%eax\n\t"
      "movl %c[vsteps](%%ebp), %%edx\n\t"
      ".if %c[vdown]\n\t"
      "subl (%%edx,%%eax,4), %%esi\n\t"
      ".else\n\t"
      "addl (%%edx,%%eax,4), %%esi\n\t"
      ".endif\n\t"
      "movl %c[usteps](%%ebp), %%edx\n\t"
      ".if %c[udown]\n\t"
      "subl (%%edx,%%eax,4), %%edi\n\t"
      ".else\n\t"
      "addl (%%edx,%%eax,4), %%edi\n\t"
      ".endif\n\t"
      // denom -= denomStep; a clear top bit renormalises.
      "movd %%xmm1, %%edx\n\t"
      "subl %%edx, %%ebx\n\t"
      "jns 5f\n"
      "6:\n\t"
      "psubd %%xmm2, %%xmm1\n\t"
      // Depth: the entry's upper half must not be above z's.
      ".if %c[depth]\n\t"
      "movd %%xmm0, %%eax\n\t"
      "orl $0xFFFF, %%eax\n\t"
      "movl %c[bias](%%ebp), %%edx\n\t"
      "cmpl %%eax, (%%edx,%%ecx,4)\n\t"
      "ja 2f\n\t"
      ".endif\n\t"
      "movl %%esi, %%eax\n\t"
      "shrl $18, %%eax\n\t"
      "andl $0x3F80, %%eax\n\t"
      "movl %%edi, %%edx\n\t"
      "shrl $25, %%edx\n\t"
      "orl %%edx, %%eax\n\t"
      "addl %c[texels](%%ebp), %%eax\n\t"
      "movzbl (%%eax), %%eax\n\t"
      "testl %%eax, %%eax\n\t"
      "jz 2f\n\t"
      ".if %c[depth]\n\t"
      "movl %c[bias](%%ebp), %%edx\n\t"
      "movd %%xmm0, (%%edx,%%ecx,4)\n\t"
      ".endif\n\t"
      ".if %c[flat]\n\t"
      "movl %c[shade](%%ebp), %%edx\n\t"
      "movzbl (%%edx,%%eax), %%eax\n\t"
      ".endif\n\t"
      "movb %%al, (%%ecx)\n"
      "2:\n\t"
      ".if %c[depth]\n\t"
      "paddd %%xmm3, %%xmm0\n\t"
      ".endif\n\t"
      ".if %c[dir]\n\t"
      "decl %%ecx\n\t"
      ".else\n\t"
      "incl %%ecx\n\t"
      ".endif\n\t"
      "cmpl %c[end](%%ebp), %%ecx\n\t"
      "jne 1b\n\t"
      "xorl %%eax, %%eax\n\t"
      "jmp 4f\n"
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
      "3:\n\t"
      "movl $1, %%eax\n"
      "4:\n\t"
      "movl %%esi, %c[v](%%ebp)\n\t"
      "movl %%edi, %c[u](%%ebp)\n\t"
      "movl %%ebx, %c[denom](%%ebp)\n\t"
      "movl %%ecx, %c[out](%%ebp)\n\t"
      "movd %%xmm1, %c[step](%%ebp)\n\t"
      "movd %%xmm2, %c[step2](%%ebp)\n\t"
      ".if %c[depth]\n\t"
      "movd %%xmm0, %c[z](%%ebp)\n\t"
      ".endif\n\t"
      "popl %%ebx\n\t"
      "popl %%ebp"
      : "+a"(io)
      : [v] "i"(offsetof(PixelLoop, v)), [u] "i"(offsetof(PixelLoop, u)), [denom] "i"(offsetof(PixelLoop, denom)),
        [step] "i"(offsetof(PixelLoop, denomStep)), [out] "i"(offsetof(PixelLoop, out)),
        [z] "i"(offsetof(PixelLoop, z)), [step2] "i"(offsetof(PixelLoop, denomStep2)),
        [zdx] "i"(offsetof(PixelLoop, zDx)), [index] "i"(offsetof(PixelLoop, stepIndex)),
        [vsteps] "i"(offsetof(PixelLoop, vSteps)), [usteps] "i"(offsetof(PixelLoop, uSteps)),
        [texels] "i"(offsetof(PixelLoop, texels)), [shade] "i"(offsetof(PixelLoop, shadeRow)),
        [end] "i"(offsetof(PixelLoop, end)), [bias] "i"(offsetof(PixelLoop, depthBias)),
        [renormals] "i"(offsetof(PixelLoop, renormals)), [dir] "i"(kDirection), [vdown] "i"(kVDown),
        [udown] "i"(kUDown), [flat] "i"(kFlat), [depth] "i"(kDepth)
      : "ecx", "edx", "esi", "edi", "xmm0", "xmm1", "xmm2", "xmm3", "cc", "memory");
  return io != 0;
}

// How many times both step bases can move 256 entries down as plain
// pointers, each still where Exp2Base puts its index: none when a base is
// clamped from above (its pointer stays while the index falls), otherwise
// until one would pass the bottom of the table.
inline int32_t SafeRenormals(int32_t vBase, int32_t uBase) {
  if (vBase > kExp2BlockLast - 511 || uBase > kExp2BlockLast - 511) return 0;
  const int32_t low = vBase < uBase ? vBase : uBase;
  return low < kExp2First ? 0 : (low - kExp2First) >> 8;
}

// Perspective span routine kEntry (0..7) of family R through the loop:
// the same pixels, depth entries and order as Span<R, kEntry>.
template <Features R, int kEntry>
void LoopSpan(SpanRun& run) {
  static_assert(HasPixelLoop(R) && kEntry < 8);
  constexpr int kDirection = kEntry & 1;
  constexpr int kStep = kDirection ? -1 : 1;
  const PixelSource source{run.texels, run.shadeRow, run.opacityThreshold};
  int32_t vBase = run.vStepBase, uBase = run.uStepBase;
  int32_t safe = SafeRenormals(vBase, uBase);
  PixelLoop loop{run.vAcc,
                 run.uAcc,
                 run.denom,
                 run.denomStep,
                 run.pixel,
                 run.spanZ,
                 run.denomStep2,
                 run.zDx,
                 gSpanTables.stepIndex,
                 Exp2Base(vBase),
                 Exp2Base(uBase),
                 run.texels,
                 run.shadeRow,
                 run.pixel + kStep * run.spanLength,
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(run.depth) -
                                       4 * reinterpret_cast<uintptr_t>(run.pixel)),
                 safe};
  while (RunPixelLoop<kDirection, (kEntry & 2) != 0, (kEntry & 4) != 0, R.lighting == Lighting::kFlat, R.depth>(
      loop)) {
    // The loop made all its renormalisations (denomStep2 is doubled); this
    // one is the twin's, with the bases' clamps.
    vBase -= 256 * safe;
    uBase -= 256 * safe;
    loop.denom <<= 1;
    loop.denomStep <<= 1;
    loop.denomStep2 <<= 1;
    vBase -= 256;
    uBase -= 256;
    loop.vSteps = Exp2Base(vBase);
    loop.uSteps = Exp2Base(uBase);
    loop.renormals = safe = SafeRenormals(vBase, uBase);
    loop.denomStep -= loop.denomStep2;
    uint32_t* const depth = reinterpret_cast<uint32_t*>(loop.depthBias + 4 * reinterpret_cast<uintptr_t>(loop.out));
    DrawPixel<R, false>(source, loop.out, depth, loop.v, loop.u, 0, loop.z, 0);
    loop.z += loop.zDx;
    loop.out += kStep;
    if (loop.out == loop.end) break;
  }
}

// The span routine of entry kEntry of family R: the loop where there is one.
template <Features R, int kEntry>
constexpr SpanRoutine FastestSpan() {
  if constexpr (HasPixelLoop(R) && kEntry < 8) {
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
