// Setup of the affine textured handlers: the triangle skeleton with packed u
// and v, z for the depth-tested handlers and the 8.8 shade for the smooth
// ones, then the row routine of the handler's family.
#include "affine.h"

#include "handlers.h"

// Handler = the skeleton with AffineSetup<its features> on the span state.
#define RAMP8_DEFINE_AFFINE(name, ...)                         \
  RAMP8_TRIANGLE_HANDLER(name) {                               \
    AffineSetup<features::name> setup{polygon};                \
    DrawTriangle(setup, gSpan, a, b, c);                       \
  }
RAMP8_AFFINE_HANDLERS(RAMP8_DEFINE_AFFINE)
#undef RAMP8_DEFINE_AFFINE
