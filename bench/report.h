// What every benchmark reports for the table `make bench` prints
// (scripts/bench.py): the figure in its unit and, when it has one, the
// reference it is measured against in the same run, the ratio figure /
// reference, the targets the ratio, the figure and (against an earlier run,
// --compare) the change must reach, and, for a target known to be out of
// reach, why.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

struct ReportRow {
  const char* unit;           // of the figure and the reference, e.g. "Mpx/s"
  const char* reference;      // what it is measured against, or "" for none
  double ratioTarget = 0;     // the ratio must be at least this; 0: none
  double figureTarget = 0;    // the figure must be at least this; 0: none
  double changeTarget = 0;    // figure / the compared run's figure must be at least this; 0: none
  const char* expectedMiss = "";  // why a target of this row is expected to miss, or "" when none is
};

inline void Report(benchmark::State& state, const ReportRow& row, double figure, double reference = 0) {
  state.counters["figure"] = figure;
  if (reference > 0) {
    state.counters["reference"] = reference;
    state.counters["ratio"] = figure / reference;
  }
  if (row.ratioTarget > 0) state.counters["ratio_target"] = row.ratioTarget;
  if (row.figureTarget > 0) state.counters["figure_target"] = row.figureTarget;
  if (row.changeTarget > 0) state.counters["change_target"] = row.changeTarget;
  state.SetLabel(std::string(row.unit) + "|" + row.reference + "|" + row.expectedMiss);
}
