// gamutry-mkprofile: writes a synthetic printer or display profile computed
// from a simple physical model (see --help).

#include <cstdio>
#include <string>
#include <vector>

#include "Options.h"
#include "ProfileWriter.h"
#include "csICCLog.h"

// Parses the command line into Options, then either prints the usage and exits 0, or reports a
// parse error and exits 2, or builds and writes the profile through writeProfile. If writing
// fails, it prints the one-line message and the engine's log and exits 1. A profile that lacks
// tags its device class requires is still kept, with only a warning on standard error. With
// verbose set, it prints the nonzero timings and ink figures from the BuildReport, the share of
// gamt nodes out of gamut (a fraction scaled to percent), and the output path.
int main(int argc, char** argv) {
  using namespace mkprofile;
  const std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::string error;
  switch (parseOptions(args, options, error)) {
    case ParseResult::Help:
      std::fputs(usageText().c_str(), stdout);
      return 0;
    case ParseResult::Error:
      std::fprintf(stderr, "gamutry-mkprofile: %s (see --help)\n", error.c_str());
      return 2;
    case ParseResult::Run:
      break;
  }
  BuildReport report;
  if (writeProfile(options, error, &report) != 0) {
    std::fprintf(stderr, "gamutry-mkprofile: %s\n", error.c_str());
    dumpLog();
    return 1;
  }
  if (!report.valid)
    std::fprintf(stderr,
                 "gamutry-mkprofile: warning: %s lacks tags that its device class requires "
                 "(written as asked)\n",
                 options.output.c_str());
  if (options.verbose) {
    static const char* const names[7] = {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2", "gamt"};
    for (int i = 0; i < 7; ++i)
      if (report.seconds[i] > 0)
        std::printf("%s computed in %.2f s\n", names[i], report.seconds[i]);
    for (int i = 0; i < 3; ++i)
      if (report.maxInk[i] > 0)
        std::printf("B2A%d largest total ink %.2f %%\n", i, report.maxInk[i]);
    if (options.gamt)
      std::printf("gamt: %.1f %% of the nodes out of gamut\n", 100 * report.outOfGamut);
    std::printf("wrote %s\n", options.output.c_str());
  }
  return 0;
}
