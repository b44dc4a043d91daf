// The sixteen span families: for each perspective handler's features F, the
// table of Span<F, entry> for entries 0..9 and the driver running
// RowLoop<F, direction>.
#include "families.h"

#include <utility>

#include "../handlers.h"

namespace {

template <Features F, int... kEntries>
constexpr SpanFamily MakeFamily(std::integer_sequence<int, kEntries...>) {
  return SpanFamily{{&Span<F, kEntries>...}};
}

template <Features F>
constexpr SpanFamily kTable = MakeFamily<F>(std::make_integer_sequence<int, 10>());

}  // namespace

template <Features F>
void FamilyDriver(SpanState* state) {
  const X87ControlScope precision(X87WordFor(F));
  state->familyTable = &kTable<F>;
  if (state->spanDirection) {
    RowLoop<F, 1>(*state);
  } else {
    RowLoop<F, 0>(*state);
  }
}

#define RAMP8_INSTANTIATE(name, ...) template void FamilyDriver<features::name>(SpanState*);
RAMP8_PERSPECTIVE_HANDLERS(RAMP8_INSTANTIATE)
#undef RAMP8_INSTANTIATE

#define RAMP8_NAME_FAMILY(name, ...) {#name, &kTable<features::name>, FamilyDriver<features::name>, features::name},
const NamedFamily kSpanFamilies[16] = {RAMP8_PERSPECTIVE_HANDLERS(RAMP8_NAME_FAMILY)};
#undef RAMP8_NAME_FAMILY
