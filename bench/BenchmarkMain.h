// The main of a benchmark program that may draw widgets: built with the GUI
// (GAMUTRY_BENCH_GUI), an offscreen QApplication lives while the benchmarks
// run.
#pragma once

#include <benchmark/benchmark.h>

#ifdef GAMUTRY_BENCH_GUI
#include <QApplication>
#endif

inline int runBenchmarks(int argc, char** argv) {
#ifdef GAMUTRY_BENCH_GUI
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
