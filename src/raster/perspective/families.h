// The perspective span families by name: each a SpanFamily table and a
// driver that draws lineCount rows of one trapezoid from the span state.
//
// Names: texFamily, then sampling (Jitter), lighting (Lit for flat, Smooth),
// translucency (ScreenDoor), depth (Depth); Plain when there is none of them.
// The screen-door drivers are the screen-door perspective row routines.
#pragma once

#include <cstdint>

#include "spans.h"
#include "x87.h"

typedef void (*FamilyDriver)(SpanState* state);

constexpr uint16_t X87WordFor(const FamilyRules& r) { return r.screenDoor ? kX87Single : kX87Extended; }

// {lighting, depth, jitter, noise, screen door, ditherRowX2 for right-to-left spans}
constexpr FamilyRules kTexFamilyPlain{kUnlit, false, false, false, false, NoiseRowX2::kNever};
constexpr FamilyRules kTexFamilyLit{kFlat, false, false, false, false, NoiseRowX2::kNever};
constexpr FamilyRules kTexFamilyDepth{kUnlit, true, false, false, false, NoiseRowX2::kNever};
constexpr FamilyRules kTexFamilyLitDepth{kFlat, true, false, false, false, NoiseRowX2::kNever};
constexpr FamilyRules kTexFamilyJitter{kUnlit, false, true, true, false, NoiseRowX2::kNever};
constexpr FamilyRules kTexFamilyJitterLit{kFlat, false, true, true, false, NoiseRowX2::kNever};
constexpr FamilyRules kTexFamilyJitterDepth{kUnlit, true, true, true, false, NoiseRowX2::kNever};
constexpr FamilyRules kTexFamilyJitterLitDepth{kFlat, true, true, true, false, NoiseRowX2::kNever};
constexpr FamilyRules kTexFamilySmooth{kSmooth, false, false, true, false, NoiseRowX2::kNever};
constexpr FamilyRules kTexFamilySmoothDepth{kSmooth, true, false, true, false, NoiseRowX2::kPerspective};
constexpr FamilyRules kTexFamilyScreenDoor{kUnlit, false, false, true, true, NoiseRowX2::kAlways};
constexpr FamilyRules kTexFamilyLitScreenDoor{kFlat, false, false, true, true, NoiseRowX2::kAlways};
constexpr FamilyRules kTexFamilyScreenDoorDepth{kUnlit, true, false, true, true, NoiseRowX2::kAlways};
constexpr FamilyRules kTexFamilyLitScreenDoorDepth{kFlat, true, false, true, true, NoiseRowX2::kAlways};
constexpr FamilyRules kTexFamilySmoothScreenDoor{kSmooth, false, false, true, true, NoiseRowX2::kAlways};
constexpr FamilyRules kTexFamilySmoothScreenDoorDepth{kSmooth, true, false, true, true, NoiseRowX2::kAlways};

#define RAMP8_SPAN_FAMILIES(X)                                                                             \
  X(texFamilyPlain, TexFamilyPlain)                                                                        \
  X(texFamilyLit, TexFamilyLit)                                                                            \
  X(texFamilyDepth, TexFamilyDepth)                                                                        \
  X(texFamilyLitDepth, TexFamilyLitDepth)                                                                  \
  X(texFamilyJitter, TexFamilyJitter)                                                                      \
  X(texFamilyJitterLit, TexFamilyJitterLit)                                                                \
  X(texFamilyJitterDepth, TexFamilyJitterDepth)                                                            \
  X(texFamilyJitterLitDepth, TexFamilyJitterLitDepth)                                                      \
  X(texFamilySmooth, TexFamilySmooth)                                                                      \
  X(texFamilySmoothDepth, TexFamilySmoothDepth)                                                            \
  X(texFamilyScreenDoor, TexFamilyScreenDoor)                                                              \
  X(texFamilyLitScreenDoor, TexFamilyLitScreenDoor)                                                        \
  X(texFamilyScreenDoorDepth, TexFamilyScreenDoorDepth)                                                    \
  X(texFamilyLitScreenDoorDepth, TexFamilyLitScreenDoorDepth)                                              \
  X(texFamilySmoothScreenDoor, TexFamilySmoothScreenDoor)                                                  \
  X(texFamilySmoothScreenDoorDepth, TexFamilySmoothScreenDoorDepth)

// Each family: its table `name` and its driver NameDriver.
#define RAMP8_DECLARE_FAMILY(name, Name) \
  extern const SpanFamily name;          \
  void Name##Driver(SpanState* state);
RAMP8_SPAN_FAMILIES(RAMP8_DECLARE_FAMILY)
#undef RAMP8_DECLARE_FAMILY

// The families with their names and rules, in the order above (tests, tools).
struct NamedFamily {
  const char* name;
  const SpanFamily* table;
  FamilyDriver driver;
  FamilyRules rules;
};
extern const NamedFamily kSpanFamilies[16];
