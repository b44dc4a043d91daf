// The device's colour model at the session's settings: its gamma as opened,
// the knee and sine the device reports, the context's base colour.
#include <bit>

#include "host/palette.h"

bool ColourModelOf(HostSession* session, ColourModel* model) {
  if (!SessionIsOpen(session, "ColourModelOf")) return false;
  int32_t knee = 0, sine = 0;
  if (!SessionQuery(session, 18, &knee) || !SessionQuery(session, 17, &sine)) return false;
  GammaTables(std::bit_cast<float>(session->gamma22 ? 0x400CCCCDu : 0x3F800000u), model->gamma, model->inverse);
  model->ramps = MakeRampShape(sine, std::bit_cast<float>(knee), session->context.rampBaseColour);
  return true;
}

void ModelRampShades(const ColourModel& model, int ramp, uint8_t linear[kShadeLevels][3]) {
  RampColours(model.ramps, ramp, linear[0]);
}

void ModelLitColour(const ColourModel& model, const uint8_t linear[3], int level, uint8_t lit[3]) {
  int out[3];
  LitColour(linear, model.ramps.position[level], model.ramps.knee, model.ramps.base, out);
  for (int ch = 0; ch < 3; ++ch) lit[ch] = static_cast<uint8_t>(out[ch]);
}
