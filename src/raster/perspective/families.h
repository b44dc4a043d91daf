// The perspective span families, one for each perspective handler and named
// as it is (handlers.h): a SpanFamily table of Span<its features, entry> for
// entries 0..9 and a family driver that records the table and draws
// lineCount rows of one trapezoid from the span state. The screen-door
// drivers are the screen-door perspective row routines.
#pragma once

#include <cstdint>

#include "../features.h"
#include "spans.h"
#include "x87.h"

typedef void (*DriverRoutine)(SpanState* state);

// The x87 precision a family's arithmetic rounds to: 24-bit mantissas for
// the screen-door rows, 64-bit for the others.
constexpr uint16_t X87WordFor(const Features& f) { return f.screenDoor ? kX87Single : kX87Extended; }

// The driver of the family with features F (families.cpp instantiates the
// sixteen).
template <Features F>
void FamilyDriver(SpanState* state);

// Test hook: the families draw with their plain C++ span routines (true) or
// with the pixel loops where they have them (false, the default), so tests
// can compare the two.
void UsePlainSpans(bool plain);

// The families with their names and features, in the handlers' order
// (tests, tools, benchmarks).
struct NamedFamily {
  const char* name;
  const SpanFamily* table;       // what the driver draws with
  const SpanFamily* plainTable;  // the plain C++ span for every entry
  DriverRoutine driver;
  Features features;
};
extern const NamedFamily kSpanFamilies[16];
