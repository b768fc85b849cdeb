/*
 * Tests the shared in-memory log: entries with a level, a title and printf-style text are
 * recorded, read back by index, printed to stderr by dumpLog one entry at a time, and emptied by
 * clearLog. When the entry table or the text space fills, the log prints a banner, dumps itself,
 * clears and keeps recording. The fixture clears the log before and after each test because the
 * state outlives a single test.
 */
#include <gtest/gtest.h>

#include <string>

#include "csICCLog.h"

namespace {

// Printed once before each automatic dump, so counting its copies counts overflows.
const std::string kBanner =
    "\n===========================================================\n"
    "E R R O R   L O G   F U L L   -   D U M P   A N D   E X I T\n"
    "===========================================================\n\n";

// Counts non-overlapping occurrences by resuming each search just past the previous match.
size_t countOf(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t pos = haystack.find(needle); pos != std::string::npos;
       pos = haystack.find(needle, pos + needle.size()))
    ++n;
  return n;
}

class Log : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
  void TearDown() override { clearLog(); }
};

TEST_F(Log, EmptyLog) {
  testing::internal::CaptureStderr();
  dumpLog();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(logLastIndex(), 0u);
  EXPECT_EQ(logCount(), 0u);
  // An index past the last entry gives this fixed text and level 0 instead of failing;
  // logLastIndex is 0 here as well, so only logCount tells an empty log from a one-entry log.
  EXPECT_STREQ(logTitle(0), "internal error: bad entry requested!");
  EXPECT_STREQ(logText(0), "internal error: bad entry requested!");
  EXPECT_EQ(logLevel(0), 0);
}

TEST_F(Log, DumpFormatPerLevel) {
  logError("bad profile", "no '%s' signature in profile header", "acsp");
  logInfo("added tag", "found tag '%4s' size %d", "desc", 120);
  logMessage(LOG_DEBUG, "d", "%d", 0);
  logWarning("w", "x");
  logFatal("null pointer", "p");
  testing::internal::CaptureStderr();
  dumpLog();
  // Each entry prints its level letter and quoted title on one line and its formatted text on the
  // next, in recording order.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "E 'bad profile'\nno 'acsp' signature in profile header\n"
            "I 'added tag'\nfound tag 'desc' size 120\n"
            "D 'd'\n0\n"
            "W 'w'\nx\n"
            "F 'null pointer'\np\n");
  EXPECT_EQ(logLastIndex(), 4u);
  EXPECT_EQ(logLevel(0), LOG_ERROR);
  EXPECT_EQ(logLevel(4), LOG_FATAL);
  EXPECT_STREQ(logTitle(1), "added tag");
  EXPECT_STREQ(logText(1), "found tag 'desc' size 120");
  EXPECT_STREQ(logTitle(5), "internal error: bad entry requested!");
  EXPECT_EQ(logLevel(5), 0);
}

TEST_F(Log, ClearRestartsAtTheBufferStart) {
  logError("a", "first");
  const char* first = logTitle(0);
  logError("b", "second");
  clearLog();
  EXPECT_EQ(logCount(), 0u);
  logError("c", "third");
  // Compares pointers, not text: after clearLog the first new title is stored at the same address
  // as the first title before it.
  EXPECT_EQ(logTitle(0), first);
  EXPECT_STREQ(logText(0), "third");
  EXPECT_EQ(logLastIndex(), 0u);
}

// A full log no longer ends the process: the banner and the dump appear once
// per overflow, the log is emptied and recording goes on.
TEST_F(Log, FullEntryTableDumpsClearsAndContinues) {
  testing::internal::CaptureStderr();
  // 4999 entries fit without output; the 5000th fills the entry table and triggers a dump that
  // includes it.
  for (int i = 0; i < 4999; ++i) logInfo("t", "entry %d", i);
  std::string quiet = testing::internal::GetCapturedStderr();
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(logCount(), 4999u);

  testing::internal::CaptureStderr();
  logInfo("t", "entry %d", 4999);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.rfind(kBanner, 0), 0u) << "the dump starts with the banner";
  EXPECT_EQ(countOf(out, kBanner), 1u);
  EXPECT_EQ(countOf(out, "I 't'\n"), 5000u);
  EXPECT_NE(out.find("entry 0\n"), std::string::npos);
  EXPECT_NE(out.find("entry 4999\n"), std::string::npos);
  EXPECT_EQ(logCount(), 0u);

  testing::internal::CaptureStderr();
  // 12000 more entries overflow after the 5000th and the 10000th, leaving 2000 entries that begin
  // with again 10000.
  for (int i = 0; i < 12000; ++i) logInfo("t", "again %d", i);
  out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(out, kBanner), 2u);
  EXPECT_EQ(logCount(), 2000u);
  EXPECT_STREQ(logText(0), "again 10000");
}

TEST_F(Log, FullTextBufferDumpsAndKeepsTheNewEntry) {
  const std::string big(30000, 'x');
  testing::internal::CaptureStderr();
  // Three 30000-character texts fit in the text space, but a fourth does not, so the first three
  // are dumped and the fourth is stored in the emptied log.
  logError("a", "%s", big.c_str());
  logError("b", "%s", big.c_str());
  logError("c", "%s", big.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  logError("d", "%s", big.c_str());  // does not fit in the space left
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(out, kBanner), 1u);
  EXPECT_EQ(countOf(out, "E 'a'\n"), 1u);
  EXPECT_EQ(countOf(out, "E 'd'\n"), 0u) << "the new entry goes into the emptied log";
  ASSERT_EQ(logCount(), 1u);
  EXPECT_STREQ(logTitle(0), "d");
  EXPECT_EQ(std::string(logText(0)), big);
}

TEST_F(Log, TextLargerThanTheWholeBufferIsCutNotLost) {
  const std::string huge(150000, 'y');
  testing::internal::CaptureStderr();
  logError("huge", "%s", huge.c_str());
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(out, kBanner), 1u);
  ASSERT_EQ(logCount(), 1u);
  EXPECT_STREQ(logTitle(0), "huge");
  size_t len = std::string(logText(0)).size();
  // A text longer than the whole text space is cut to fit instead of being dropped, and it still
  // costs one dump.
  EXPECT_GT(len, 90000u);
  EXPECT_LT(len, 100000u);
  logError("next", "fits after a dump");
  EXPECT_GE(logCount(), 1u);
  // The next entry may trigger another dump, so only its place as the last entry is checked, not
  // the count.
  EXPECT_STREQ(logTitle(logLastIndex()), "next");
}

}  // namespace
