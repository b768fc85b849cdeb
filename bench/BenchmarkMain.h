// The main of a benchmark program that may draw widgets: built with the GUI
// (GAMUTRY_BENCH_GUI), an offscreen QApplication lives while the benchmarks
// run.
#pragma once

#include <benchmark/benchmark.h>

#ifdef GAMUTRY_BENCH_GUI
#include <QApplication>

#include "VectorState.h"
#endif

inline int runBenchmarks(int argc, char** argv) {
#ifdef GAMUTRY_BENCH_GUI
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  resetVectorState();  // as the program does after the toolkit's start-up
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
