// Replays the regression corpus: every malformed profile must load or be
// refused as its case says, from memory and from a file alike, and whatever
// loads must survive every tag accessor and every converter on edge pixels.
// Built with the sanitizers (scripts/test, build-asan) this is where a read
// past a block shows up.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <ostream>
#include <string>

#include "AnalysisExercise.h"
#include "MalformedProfiles.h"
#include "ProfileExercise.h"
#include "RegressCorpus.h"
#include "TagExercise.h"
#include "TagInventory.h"
#include "csICCCodec.h"
#include "csICCLog.h"
#include "csICCProfile.h"
#include "csICCmlucTag.h"

namespace regress {
// Test names and failure messages show a case by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Finding& f, std::ostream* os) { *os << f.file; }
}  // namespace regress

namespace {

using regress::Bytes;
using regress::Case;
using regress::Expectation;

std::string logAsText() {
  std::string s;
  for (unsigned i = 0; i < logCount(); ++i)
    s += std::string(1, "DIWEF"[logLevel(i)]) + " '" + logTitle(i) + "' " + logText(i) + "\n";
  return s;
}

std::string firstErrorTitle() {
  for (unsigned i = 0; i < logCount(); ++i)
    if (logLevel(i) >= LOG_ERROR) return logTitle(i);
  return "";
}

bool logged(const std::string& title) {
  for (unsigned i = 0; i < logCount(); ++i)
    if (title == logTitle(i)) return true;
  return false;
}

std::string testName(const testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Tag blocks go through every class whether or not the profile loads.
void exerciseBlocks(const Bytes& profile) {
  for (const Bytes& block : regress::tagBlocks(profile)) {
    exercise::exerciseTagBytes(block.data(), block.size());
    clearLog();
  }
}

// A FILE holding the bytes, rewound; the caller closes it.
FILE* fileWith(const Bytes& bytes) {
  FILE* f = std::tmpfile();
  if (f && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  if (f) std::rewind(f);
  return f;
}

// Loads from memory and from a file; checks the outcome against `expect`
// and runs whatever loaded through everything.
void checkProfile(const Bytes& bytes, const Expectation& expect) {
  const uint8_t empty = 0;
  clearLog();
  csICCProfile fromMemory;
  const int result = fromMemory.setProfile(bytes.empty() ? &empty : bytes.data(), bytes.size());
  EXPECT_EQ(result == 0, expect.loads) << logAsText();
  if (!expect.loads) {
    EXPECT_EQ(firstErrorTitle(), expect.title) << logAsText();
  } else if (!expect.title.empty()) {
    EXPECT_TRUE(logged(expect.title)) << "expected '" << expect.title << "' in\n" << logAsText();
  }
  if (result == 0) exercise::exerciseProfile(fromMemory);
  // The Tags tab lists exactly the profiles the engine reads.
  TagInventory inventory;
  EXPECT_EQ(inventory.read(bytes.empty() ? &empty : bytes.data(), bytes.size()), result == 0)
      << inventory.failure();
  // What the window computes for a profile it accepts.
  exercise::analyseProfileBytes(bytes.empty() ? &empty : bytes.data(), bytes.size(), true);
  clearLog();

  FILE* f = fileWith(bytes);
  ASSERT_NE(f, nullptr);
  csICCProfile fromFile;
  EXPECT_EQ(fromFile.setProfile(f), result) << logAsText();
  std::fclose(f);
  clearLog();
}

class MalformedProfile : public testing::TestWithParam<Case> {};

TEST_P(MalformedProfile, TagBlocksSurviveEveryClass) { exerciseBlocks(GetParam().bytes); }

TEST_P(MalformedProfile, LoadsOrIsRefusedAsExpected) {
  checkProfile(GetParam().bytes, GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(Corpus, MalformedProfile, testing::ValuesIn(regress::malformedCases()),
                         testName);

TEST(MalformedCorpus, NamesAreUniqueAndBaseIsWellFormed) {
  const std::vector<Case> cases = regress::malformedCases();
  ASSERT_FALSE(cases.empty());
  EXPECT_EQ(cases.front().name, "base");
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t j = i + 1; j < cases.size(); ++j) EXPECT_NE(cases[i].name, cases[j].name);
  // The base profile's directory names only blocks inside it.
  const Bytes base = regress::baseProfile();
  EXPECT_EQ(regress::tagBlocks(base).size(), 11u);
}

class Finding : public testing::TestWithParam<regress::Finding> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Finding);

TEST_P(Finding, ReplaysAsExpected) {
  const regress::Finding& f = GetParam();
  const Bytes bytes = regress::readFile(f.file);
  ASSERT_FALSE(bytes.empty() && !f.isTag) << "cannot read " << f.file;
  if (f.isTag) {
    exercise::exerciseTagBytes(bytes.data(), bytes.size());
    clearLog();
    return;
  }
  exerciseBlocks(bytes);
  checkProfile(bytes, f.expect);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Finding,
                         testing::ValuesIn(regress::findings(GAMUTRY_REGRESS_FINDINGS)),
                         [](const testing::TestParamInfo<regress::Finding>& info) {
                           std::string name =
                               info.param.file.substr(info.param.file.find_last_of('/') + 1);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Found by fuzz_tags: an mluc block with no records and a record size of
// 0x75727600 made addRecord move the string storage by that much, allocating
// about 2 GB per edit. Edits now need the standard 12-byte records.
TEST(FuzzFinding, MlucEditsRefuseRecordSizesOtherThan12) {
  const uint8_t block[16] = {'m', 'l', 'u', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0x75, 0x72, 0x76, 0};
  csICCmlucTag tag(makeSig("dmdd"), sizeof block, block);
  const uint8_t name[2] = {0, 'x'};
  clearLog();
  EXPECT_EQ(tag.addRecord(csICCmlucTag::code("en"), csICCmlucTag::code("US"), 2, name), -1);
  EXPECT_EQ(firstErrorTitle(), "corrupt tag data");
  EXPECT_EQ(tag.size(), sizeof block);
  clearLog();
}

// A file far larger than any profile is refused from its length alone: the
// file is sparse, so nothing of its 300 MiB is ever written.
TEST(OversizedProfile, RefusedBeforeItIsRead) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const Bytes base = regress::baseProfile();
  ASSERT_EQ(std::fwrite(base.data(), 1, base.size(), f), base.size());
  ASSERT_EQ(::ftruncate(fileno(f), off_t(regress::kHugeFileSize)), 0);
  std::rewind(f);
  clearLog();
  csICCProfile profile;
  EXPECT_EQ(profile.setProfile(f), -1);
  // Refused for its length (named in the reason), not for a failed read.
  EXPECT_EQ(firstErrorTitle(), "reading profile failed") << logAsText();
  EXPECT_NE(logAsText().find(std::to_string(regress::kHugeFileSize)), std::string::npos)
      << logAsText();
  EXPECT_EQ(profile.tagTable().numberOfTags(), 0);
  std::fclose(f);
  clearLog();
}

}  // namespace
