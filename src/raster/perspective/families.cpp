// The sixteen span families: for each perspective handler's features F, the
// table of span routines for entries 0..9 (the pixel loops of
// pixel_loops.h where F has them, Span<F, entry> otherwise), the table of
// the plain Span<F, entry> alone, and the driver running
// RowLoop<F, direction>.
#include "families.h"

#include <utility>

#include "../handlers.h"
#include "pixel_loops.h"

namespace {

template <Features F, int... kEntries>
constexpr SpanFamily MakeFamily(std::integer_sequence<int, kEntries...>) {
  return SpanFamily{{FastestSpan<F, kEntries>()...}};
}

template <Features F, int... kEntries>
constexpr SpanFamily MakePlainFamily(std::integer_sequence<int, kEntries...>) {
  return SpanFamily{{&Span<F, kEntries>...}};
}

template <Features F>
constexpr SpanFamily kTable = MakeFamily<F>(std::make_integer_sequence<int, 10>());

template <Features F>
constexpr SpanFamily kPlainTable = MakePlainFamily<F>(std::make_integer_sequence<int, 10>());

}  // namespace

void UsePlainSpans(bool plain) { gSpanTables.plainSpans = plain; }

template <Features F>
void FamilyDriver(SpanState* state) {
  const X87ControlScope precision(X87WordFor(F));
  state->familyTable = gSpanTables.plainSpans ? &kPlainTable<F> : &kTable<F>;
  if (state->spanDirection) {
    RowLoop<F, 1>(*state);
  } else {
    RowLoop<F, 0>(*state);
  }
}

#define RAMP8_INSTANTIATE(name, ...) template void FamilyDriver<features::name>(SpanState*);
RAMP8_PERSPECTIVE_HANDLERS(RAMP8_INSTANTIATE)
#undef RAMP8_INSTANTIATE

#define RAMP8_NAME_FAMILY(name, ...) \
  {#name, &kTable<features::name>, &kPlainTable<features::name>, FamilyDriver<features::name>, features::name},
const NamedFamily kSpanFamilies[16] = {RAMP8_PERSPECTIVE_HANDLERS(RAMP8_NAME_FAMILY)};
#undef RAMP8_NAME_FAMILY
