// The comparison of a replayed call: the first driver's outcome against the
// recording, and with a second driver the two against each other, as the
// words of the replay's report.
#pragma once

#include <string>

#include "lane.h"
#include "reader.h"

// How the first driver's call differs from the recorded one; empty when it
// does not.
std::string UnlikeTheRecording(const Outcome& outcome, const Event& call, const Event& result);

// How the second driver's call differs from the first's; empty when it does
// not. A difference in a shown frame names its first pixel in x and y.
std::string DriversDiffer(const Lane& first, const Outcome& a, const Lane& second, const Outcome& b, int id, int* x,
                          int* y);
