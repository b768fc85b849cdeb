#include <gtest/gtest.h>
#include <lcms2.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "ToolRun.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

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

// An input of more than one block (the tool converts up to 131072 colours
// per call, split over the cores) prints what the converter gives for each
// colour, in order, with malformed lines in between skipped.
TEST(Lookup, LargeInputsGiveTheConverterValuesInOrder) {
  ASSERT_FALSE(CMYK.empty());
  constexpr size_t COUNT = 131072 + 70001;
  std::vector<uint16_t> px(COUNT * 3);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> any(0, 65535);
  std::string input;
  for (size_t p = 0; p < COUNT; ++p) {
    for (int c = 0; c < 3; ++c) px[p * 3 + c] = uint16_t(any(rng));
    input += std::to_string(px[p * 3]) + " " + std::to_string(px[p * 3 + 1]) + " " +
             std::to_string(px[p * 3 + 2]) + "\n";
    if (p == 131071) input += "1 2\n";  // malformed, right at the block boundary
  }
  ToolRun r = lookup("-d b2a -i 1 " + CMYK, input);
  ASSERT_EQ(r.status, 3) << r.err;

  const testsupport::Bytes bytes = testsupport::readFile(CMYK);
  csICCProfile profile;
  ASSERT_EQ(profile.setProfile(bytes.data(), bytes.size()), 0);
  csICCProfileConverter conv(&profile, 1, 1, 0);
  ASSERT_EQ(conv.prepare(), 0);
  clearLog();
  std::vector<uint16_t> expect(COUNT * 4);
  conv.convert(px.data(), expect.data(), unsigned(COUNT), 0, 0);
  std::istringstream lines(r.out);
  for (size_t p = 0; p < COUNT; ++p) {
    unsigned ours[4];
    ASSERT_TRUE(lines >> ours[0] >> ours[1] >> ours[2] >> ours[3]) << "colour " << p;
    for (int c = 0; c < 4; ++c) ASSERT_EQ(ours[c], expect[p * 4 + c]) << "colour " << p;
  }
  std::string rest;
  EXPECT_FALSE(lines >> rest) << "nothing after the last colour";
}

// A program that writes one colour and waits for its answer before writing
// the next gets each answer while the tool's input is still open.
TEST(Lookup, AnswersEachLineWhileTheInputStaysOpen) {
  ASSERT_FALSE(CMYK.empty());
  int toTool[2], fromTool[2];
  ASSERT_EQ(pipe(toTool), 0);
  ASSERT_EQ(pipe(fromTool), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    dup2(toTool[0], 0);
    dup2(fromTool[1], 1);
    close(toTool[1]);
    close(fromTool[0]);
    execl(LOOKUP_EXE, LOOKUP_EXE, "-d", "a2b", CMYK.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toTool[0]);
  close(fromTool[1]);
  std::string pending;
  // One answer line, waiting at most 60 s in all (a tool that holds its
  // answers back fails here instead of hanging the suite).
  auto answer = [&]() -> std::string {
    for (int waited = 0; pending.find('\n') == std::string::npos && waited < 600; ++waited) {
      pollfd p = {fromTool[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = read(fromTool[0], buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, size_t(n));
    }
    const size_t nl = pending.find('\n');
    if (nl == std::string::npos) return "(no answer)";
    const std::string line = pending.substr(0, nl);
    pending.erase(0, nl + 1);
    return line;
  };
  for (const char* colour : {"0 0 0 0\n", "0 0 0 65535\n", "65535 0 0 0\n"}) {
    ASSERT_EQ(write(toTool[1], colour, std::strlen(colour)), ssize_t(std::strlen(colour)));
    const std::string line = answer();
    unsigned l, a, b;
    EXPECT_EQ(std::sscanf(line.c_str(), "%u %u %u", &l, &a, &b), 3) << colour << ": " << line;
  }
  close(toTool[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(fromTool[0]);
}

}  // namespace
