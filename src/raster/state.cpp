/*
 * Defines the single span state and drawing target shared by the raster code; each setter replaces
 * one part of the target and leaves the rest.
 */
#include "state.h"

SpanState gSpan;
DrawTarget gTarget;

void SetDrawFrame(const DrawFrame& frame) { gTarget.frame = frame; }
void SetDrawDepth(const DrawDepth& depth) { gTarget.depth = depth; }
void SetDrawTables(const DrawTables& tables) { gTarget.tables = tables; }
const DrawTarget& CurrentDrawTarget() { return gTarget; }

void ResetRaster() {
  gSpan = SpanState{};
  gTarget = DrawTarget{};
}
