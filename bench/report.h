// What every benchmark reports for the table `make bench` prints
// (scripts/bench.py): the figure in its unit and, when it has one, the
// reference it is measured against in the same run, the ratio figure /
// reference and the targets the ratio and the figure must reach.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

struct ReportRow {
  const char* unit;           // of the figure and the reference, e.g. "Mpx/s"
  const char* reference;      // what it is measured against, or "" for none
  double ratioTarget = 0;     // the ratio must be at least this; 0: none
  double figureTarget = 0;    // the figure must be at least this; 0: none
};

inline void Report(benchmark::State& state, const ReportRow& row, double figure, double reference = 0) {
  state.counters["figure"] = figure;
  if (reference > 0) {
    state.counters["reference"] = reference;
    state.counters["ratio"] = figure / reference;
  }
  if (row.ratioTarget > 0) state.counters["ratio_target"] = row.ratioTarget;
  if (row.figureTarget > 0) state.counters["figure_target"] = row.figureTarget;
  state.SetLabel(std::string(row.unit) + "|" + row.reference);
}
