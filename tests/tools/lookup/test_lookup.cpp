#include <gtest/gtest.h>
#include <lcms2.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "SystemProfiles.h"
#include "ToolRun.h"

namespace {

using testsupport::ToolRun;

// Runs the tool with `args` (shell words) and `input` on standard input.
ToolRun lookup(const std::string& args, const std::string& input) {
  return testsupport::runTool(std::string(LOOKUP_EXE) + " " + args, input);
}

const std::string CMYK = testsupport::systemProfile("ghostscript/default_cmyk.icc");

TEST(Lookup, ConvertsLinesAndReportsBadOnes) {
  ASSERT_FALSE(CMYK.empty());
  struct Case {
    const char* name;
    std::string args, input;
    int status;
    const char* outHas;  // substring of standard output ("" for none expected)
    const char* errHas;
  } cases[] = {
      {"paper white to Lab", "-d a2b -i 1 " + CMYK, "0 0 0 0\n", 0, "", ""},
      {"three good lines and a blank", "-d a2b " + CMYK, "0 0 0 0\n\n65535 0 0 0\n0 0 0 65535\n", 0,
       "", ""},
      {"malformed lines are skipped with their numbers", "-d a2b " + CMYK,
       "0 0 0 0\nx y z w\n1 2 3\n70000 0 0 0\n0 0 0 65535\n", 3, "", "line 2"},
      {"float format", "-d b2a -f float " + CMYK, "65535 32896 32896\n", 0, ".", ""},
      {"help", "--help", "", 0, "Usage: gamutry-lookup", ""},
      {"unknown option", "-q " + CMYK, "", 1, "", "unknown option -q"},
      {"bad intent", "-i 12 " + CMYK, "", 1, "", "intent must be 0..9"},
      {"missing file", "/nonexistent/x.icc", "", 2, "", "cannot open /nonexistent/x.icc"},
      {"not a profile", "/etc/hostname", "", 2, "", "bad profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = lookup(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.outHas) {
      EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    }
    if (*c.errHas) {
      EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    }
  }
  ToolRun skipped = lookup("-d a2b " + CMYK, "0 0 0 0\nx y z w\n1 2 3\n70000 0 0 0\n0 0 0 65535\n");
  EXPECT_NE(skipped.err.find("line 3: expected 4 values, found 3"), std::string::npos);
  EXPECT_NE(skipped.err.find("line 4: 16-bit values are whole numbers 0..65535"),
            std::string::npos);
  int lines = 0;
  for (char ch : skipped.out) lines += ch == '\n';
  EXPECT_EQ(lines, 2) << "only the two good lines are converted";
}

// The printed numbers are those of a Little CMS transform of the same table
// lookup (relative colorimetric, CMYK to full-range 16-bit Lab, C = 0 slice
// where both interpolate the same way), within rounding.
TEST(Lookup, MatchesLittleCmsOnTheGhostscriptCmykProfile) {
  ASSERT_FALSE(CMYK.empty());
  const uint16_t inputs[][4] = {
      {0, 0, 0, 0}, {0, 32768, 0, 0}, {0, 0, 65535, 0}, {0, 20000, 40000, 60000}};
  std::string input;
  for (auto& px : inputs)
    input += std::to_string(px[0]) + " " + std::to_string(px[1]) + " " + std::to_string(px[2]) +
             " " + std::to_string(px[3]) + "\n";
  ToolRun r = lookup("-d a2b -i 1 " + CMYK, input);
  ASSERT_EQ(r.status, 0) << r.err;
  cmsHPROFILE dev = cmsOpenProfileFromFile(CMYK.c_str(), "r");
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM xf = cmsCreateTransform(dev, TYPE_CMYK_16, lab, TYPE_Lab_16, 1,
                                        cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  std::istringstream lines(r.out);
  for (auto& px : inputs) {
    uint16_t theirs[3];
    cmsDoTransform(xf, px, theirs, 1);
    unsigned ours[3];
    ASSERT_TRUE(lines >> ours[0] >> ours[1] >> ours[2]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(int(ours[c]), int(theirs[c]), 2) << c;
  }
  cmsDeleteTransform(xf);
  cmsCloseProfile(dev);
  cmsCloseProfile(lab);
}

}  // namespace
