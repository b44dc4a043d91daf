// The sixteen span families, each its SpanFamily table of Span<rules, entry>
// for entries 0..9 and a driver running RowLoop<rules>:
//
//   texFamilyPlain, texFamilyLit, texFamilyDepth, texFamilyLitDepth
//       the perspective handlers, unlit or flat-lit, with or without depth
//   texFamilyJitter, texFamilyJitterLit, texFamilyJitterDepth, texFamilyJitterLitDepth
//       the same with jittered samples and the noise row loop
//   texFamilySmooth, texFamilySmoothDepth
//       smooth-lit, noise row loop, no jitter
//   texFamily{,Lit,Smooth}ScreenDoor[Depth]
//       the screen-door rows
#include "families.h"

#include <utility>

namespace {

template <FamilyRules R, int... kEntries>
constexpr SpanFamily MakeFamily(std::integer_sequence<int, kEntries...>) {
  return SpanFamily{{&Span<R, kEntries>...}};
}

template <FamilyRules R>
void RunFamily(SpanState* state, const SpanFamily* table) {
  const X87ControlScope precision(X87WordFor(R));
  state->familyTable = table;
  RowLoop<R>(*state);
}

}  // namespace

#define RAMP8_DEFINE_FAMILY(name, Name)                                                  \
  constexpr SpanFamily name = MakeFamily<k##Name>(std::make_integer_sequence<int, 10>()); \
  void Name##Driver(SpanState* state) { RunFamily<k##Name>(state, &name); }
RAMP8_SPAN_FAMILIES(RAMP8_DEFINE_FAMILY)
#undef RAMP8_DEFINE_FAMILY

#define RAMP8_NAME_FAMILY(name, Name) {#name, &name, Name##Driver, k##Name},
const NamedFamily kSpanFamilies[16] = {RAMP8_SPAN_FAMILIES(RAMP8_NAME_FAMILY)};
#undef RAMP8_NAME_FAMILY
