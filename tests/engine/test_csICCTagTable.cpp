/*
 * Checks the tag directory reader, editor and writer against hand-built profile images and real
 * system profiles. setFromMemory reads the count at offset 128 and 12-byte entries of signature,
 * offset and size from 132. It checks every entry against the data length before creating any tag,
 * and copies each block into its own tag; any failure leaves the table empty and logs one error.
 * The add, replace and remove calls store copies of the caller's tags. assembleBody lays out the
 * directory and 4-byte-aligned blocks after a zeroed 128-byte header area, and stores identical
 * blocks once.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "LogProbe.h"
#include "ProfileBytes.h"
#include "SystemProfiles.h"
#include "csICCLog.h"
#include "csICCTag.h"
#include "csICCTagTable.h"

namespace {

using testsupport::block;
using testsupport::Bytes;
using testsupport::ExactCopy;
using testsupport::getU32;
using testsupport::hasLog;
using testsupport::makeProfile;
using testsupport::putText;
using testsupport::putU32;

icSig sig(const char* s) {
  icSig v;
  std::memcpy(&v, s, 4);
  return v;
}

// Owns the buffer that assembleBody hands back and releases it with std::free; block stays null
// when assembly fails.
struct Assembled {
  uint8_t* block = nullptr;
  uint32_t size = 0;
  ~Assembled() { std::free(block); }
};

// The log is shared, so it is cleared before and after each test to keep logCount and the message
// checks exact.
class TagTable : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
  void TearDown() override { clearLog(); }
};

// ---------------------------------------------------------------------------
// Reading a directory

TEST_F(TagTable, NewTableIsEmpty) {
  // A new table has no storage: every lookup, by index or by signature, gives null or -1.
  csICCTagTable t;
  EXPECT_EQ(t.numberOfTags(), 0);
  EXPECT_EQ(t.capacity(), 0u);
  EXPECT_EQ(t.tagAt(0), nullptr);
  EXPECT_FALSE(t.hasTag(sig("desc")));
  EXPECT_EQ(t.findTag(sig("desc")), nullptr);
  EXPECT_EQ(t.tagIndex(sig("desc")), -1);
}

TEST_F(TagTable, EmptyDirectory) {
  const Bytes p = makeProfile({});
  csICCTagTable t;
  // Called with only the pointer, the bound comes from the size word at offset 0, which
  // makeProfile fills in.
  EXPECT_EQ(t.setFromMemory(p.data()), 0);
  EXPECT_EQ(t.numberOfTags(), 0);
  EXPECT_EQ(t.capacity(), 0u);
  // An empty directory allocates no slots and logs nothing.
  EXPECT_EQ(logCount(), 0u);
}

TEST_F(TagTable, ReadsEntriesInOrderAndLogsEachTag) {
  const Bytes p = makeProfile({{"desc", block("desc", 40, 1)},
                               {"A2B0", block("sf32", 100, 2)},
                               {"wtpt", block("XYZ ", 20, 3)}});
  csICCTagTable t;
  ASSERT_EQ(t.setFromMemory(p.data(), p.size()), 0);
  ASSERT_EQ(t.numberOfTags(), 3);
  EXPECT_EQ(t.capacity(), 3u);
  const char* names[] = {"desc", "A2B0", "wtpt"};
  const uint32_t sizes[] = {40, 100, 20};
  for (int i = 0; i < 3; ++i) {
    const csICCTag* tag = t.tagAt(i);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->signature(), sig(names[i]));
    EXPECT_EQ(tag->size(), sizes[i]);
    // Entry i's offset word sits at 136 + 12*i and its size word at 140 + 12*i.
    const uint32_t offset = getU32(p.data() + 136 + 12 * i);
    EXPECT_EQ(0, std::memcmp(tag->data(), p.data() + offset, sizes[i]));
    EXPECT_EQ(t.tagIndex(sig(names[i])), i);
  }
  EXPECT_EQ(t.tagAt(3), nullptr);
  EXPECT_EQ(t.tagAt(-1), nullptr);
  // Each entry read produces one info message, in directory order.
  ASSERT_EQ(logCount(), 3u);
  EXPECT_EQ(logLevel(0), LOG_INFO);
  EXPECT_STREQ(logTitle(0), "added tag");
  EXPECT_STREQ(logText(0), "found tag 'desc' size 40");
  EXPECT_STREQ(logText(1), "found tag 'A2B0' size 100");
  EXPECT_STREQ(logText(2), "found tag 'wtpt' size 20");
}

// Builds a profile of `total` bytes with one entry (offset, size).
Bytes oneEntry(uint32_t total, uint32_t offset, uint32_t size) {
  // Writes the size word, a count of 1 and one entry whose offset and size are taken raw, so the
  // bounds check can be fed any value; the block area is left zero.
  Bytes p = makeProfile({});
  p.resize(total, 0);
  putU32(p, 0, total);
  putU32(p, 128, 1);
  putText(p, 132, "desc");
  putU32(p, 136, offset);
  putU32(p, 140, size);
  putText(p, 144, "desc");
  return p;
}

TEST_F(TagTable, BlockPastTheEndIsRefused) {
  {
    // An entry passes only if offset + size does not exceed the profile size: 1000 + 24 fails, 976
    // + 24 = 1000 passes and 977 + 24 = 1001 fails.
    const Bytes p = oneEntry(1000, 1000, 24);
    csICCTagTable t;
    EXPECT_EQ(t.setFromMemory(p.data()), -1);
    EXPECT_EQ(t.numberOfTags(), 0);
    EXPECT_TRUE(hasLog(LOG_ERROR, "bad tagtable",
                       "tag 'desc' offset 1000, size 24 larger than profile 1000"))
        << testsupport::logAsText();
    EXPECT_FALSE(hasLog(LOG_INFO, "added tag"));  // no tag object was made
  }
  clearLog();
  {
    const Bytes p = oneEntry(1000, 976, 24);  // ends exactly at the end
    csICCTagTable t;
    EXPECT_EQ(t.setFromMemory(p.data()), 0);
    EXPECT_EQ(t.numberOfTags(), 1);
    EXPECT_EQ(t.tagAt(0)->size(), 24u);
  }
  clearLog();
  {
    const Bytes p = oneEntry(1000, 977, 24);  // one byte too far
    csICCTagTable t;
    EXPECT_EQ(t.setFromMemory(p.data()), -1);
    EXPECT_TRUE(hasLog(LOG_ERROR, "bad tagtable"));
  }
}

TEST_F(TagTable, AFailedLaterEntryCreatesNoTagAtAll) {
  Bytes p = makeProfile({{"desc", block("desc", 40)}, {"cprt", block("text", 20)}});
  // All entries are checked before any tag is created, so the valid first entry does not become a
  // tag either.
  putU32(p, 136 + 12, uint32_t(p.size()) - 10);  // cprt: 20 bytes from 10 before the end
  csICCTagTable t;
  EXPECT_EQ(t.setFromMemory(p.data()), -1);
  EXPECT_EQ(t.numberOfTags(), 0);
  EXPECT_FALSE(hasLog(LOG_INFO, "added tag"));
}

TEST_F(TagTable, OffsetsAndSizesNearTheTopDoNotWrap) {
  struct Case {
    uint32_t offset, size;
  };
  // Several pairs wrap a 32-bit sum back into range: 0xFFFFFFFC + 4, 144 + 0xFFFFFF70 and
  // 0x80000000 + 0x80000000 all give 0. Every one must still be refused against the 200-byte
  // profile.
  const Case cases[] = {{0xFFFFFFFFu, 0},           {0xFFFFFFFCu, 4},   {0xFFFFFFF0u, 0x20},
                        {144, 0xFFFFFFFFu},         {144, 0xFFFFFF70u}, {0x80000000u, 0x80000000u},
                        {0xFFFFFFFFu, 0xFFFFFFFFu}, {144, 0x7FFFFFFFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.size));
    clearLog();
    const ExactCopy p(oneEntry(200, c.offset, c.size));
    csICCTagTable t;
    // The explicit length is what bounds the entries here.
    EXPECT_EQ(t.setFromMemory(p.data.get(), p.size), -1);
    EXPECT_EQ(t.numberOfTags(), 0);
    EXPECT_TRUE(hasLog(LOG_ERROR, "bad tagtable"));
  }
}

TEST_F(TagTable, DirectoryPastTheEndIsRefusedBeforeAnyEntryIsRead) {
  // 2 entries need 132 + 24 = 156 bytes; the data has 155.
  Bytes p = makeProfile({});
  putU32(p, 128, 2);
  p.resize(155, 0);
  putU32(p, 0, 155);
  const ExactCopy exact(p);
  csICCTagTable t;
  // The directory length 4 + 12*count is checked against the data before any entry is read, so
  // exactly one error is logged.
  EXPECT_EQ(t.setFromMemory(exact.data.get(), exact.size), -1);
  EXPECT_TRUE(hasLog(LOG_ERROR, "bad tagtable")) << testsupport::logAsText();
  EXPECT_EQ(logCount(), 1u);

  // Huge counts, whatever the size field says.
  for (uint32_t n : {0xFFFFFFFFu, 0x80000000u, 0x15555556u, 1000000u}) {
    clearLog();
    Bytes q = makeProfile({{"desc", block("desc", 40)}});
    // A count of 0x15555556 needs 12 * 0x15555556 = 0x100000008 bytes, which wraps to 8 in 32
    // bits; the check must refuse it anyway.
    putU32(q, 128, n);
    putU32(q, 0, 0xFFFFFFFFu);  // a lying size field does not help: the length counts
    const ExactCopy e(q);
    csICCTagTable u;
    EXPECT_EQ(u.setFromMemory(e.data.get(), e.size), -1) << n;
    EXPECT_EQ(u.numberOfTags(), 0);
    EXPECT_EQ(logCount(), 1u);
    EXPECT_STREQ(logTitle(0), "bad tagtable");
  }
}

TEST_F(TagTable, TooShortForTheCountIsRefusedBeforeReadingIt) {
  // Fewer than 132 bytes cannot hold the header and the count, so the count is never read; the
  // array always has at least one byte, so the pointer is not null even for length 0.
  for (size_t len : {0, 1, 127, 128, 131}) {
    clearLog();
    std::unique_ptr<uint8_t[]> data(new uint8_t[len ? len : 1]);
    std::memset(data.get(), 0, len);
    csICCTagTable t;
    EXPECT_EQ(t.setFromMemory(data.get(), len), -1);
    EXPECT_TRUE(hasLog(LOG_ERROR, "bad tagtable"));
  }
  csICCTagTable t;
  // A null pointer is reported at fatal level, whatever length is passed.
  EXPECT_EQ(t.setFromMemory(nullptr, 1000), -1);
  EXPECT_TRUE(hasLog(LOG_FATAL, "null pointer"));
  EXPECT_EQ(t.setFromMemory(nullptr), -1);
}

// Duplicate signatures read from a file are kept in order, and lookups by signature return the
// first match.
TEST_F(TagTable, DuplicateEntriesAreKeptAndTheFirstWins) {
  const Bytes p = makeProfile({{"desc", block("desc", 40, 1)},
                               {"cprt", block("text", 20)},
                               {"desc", block("desc", 44, 9)}});
  csICCTagTable t;
  ASSERT_EQ(t.setFromMemory(p.data()), 0);
  EXPECT_EQ(t.numberOfTags(), 3);
  ASSERT_NE(t.findTag(sig("desc")), nullptr);
  EXPECT_EQ(t.findTag(sig("desc")), t.tagAt(0));
  EXPECT_EQ(t.findTag(sig("desc"))->size(), 40u);
  EXPECT_EQ(t.tagIndex(sig("desc")), 0);
  EXPECT_EQ(t.tagAt(2)->size(), 44u);
}

TEST_F(TagTable, SharedBlocksGetACopyEach) {
  Bytes p = makeProfile({{"A2B0", block("mft2", 64, 5)}, {"A2B1", block("mft2", 64, 6)}});
  // Both entries point at one block, yet each tag gets its own copy, and sameData compares
  // contents rather than addresses.
  putU32(p, 136 + 12, getU32(p.data() + 136));  // A2B1 points at A2B0's block
  csICCTagTable t;
  ASSERT_EQ(t.setFromMemory(p.data()), 0);
  EXPECT_NE(t.tagAt(0)->data(), t.tagAt(1)->data());
  EXPECT_TRUE(t.sameData(0, 1));
  EXPECT_TRUE(t.sameDataBySignature(sig("A2B0"), sig("A2B1")));
}

TEST_F(TagTable, ZeroSizeEntryBecomesATagWithoutData) {
  // (Its offset must still lie below the profile size: a zero-size entry at
  // the very end is refused like any other.)
  Bytes p = makeProfile({{"zero", Bytes()}, {"desc", block("desc", 40)}});
  csICCTagTable t;
  ASSERT_EQ(t.setFromMemory(p.data()), 0);
  ASSERT_EQ(t.numberOfTags(), 2);
  EXPECT_EQ(t.tagAt(0)->size(), 0u);
  // A zero-size entry gets no data buffer.
  EXPECT_EQ(t.tagAt(0)->data(), nullptr);
  // Replacing it by type goes through the type check without touching data.
  const csICCTag other(sig("zero"), 12, block("text", 12).data());
  // The type check against the empty stored tag fails, so the table keeps the old tag and logs a
  // mismatch.
  EXPECT_EQ(t.replaceTag(sig("zero"), &other), -1);
  EXPECT_TRUE(hasLog(LOG_ERROR, "tag mismatch"));
}

TEST_F(TagTable, UnknownTypeStaysAPlainTagAndIsWrittenBackUnchanged) {
  const Bytes sf32 = block("sf32", 8 + 9 * 4, 7);
  const Bytes p = makeProfile({{"chad", sf32}});
  csICCTagTable t;
  ASSERT_EQ(t.setFromMemory(p.data()), 0);
  const csICCTag* tag = t.findTag(sig("chad"));
  ASSERT_NE(tag, nullptr);
  // No subclass is made for an sf32 block, so the tag stays a plain csICCTag.
  EXPECT_EQ(typeid(*tag), typeid(csICCTag));
  EXPECT_EQ(tag->typeSignature(), sig("sf32"));
  Assembled a;
  // The 44-byte block is already a multiple of 4, so everything after the header area comes back
  // byte for byte.
  ASSERT_EQ(t.assembleBody(&a.block, &a.size), 0);
  ASSERT_EQ(a.size, p.size());
  EXPECT_EQ(0, std::memcmp(a.block + 128, p.data() + 128, p.size() - 128));
}

TEST_F(TagTable, SetFromMemoryReplacesWhatWasThere) {
  csICCTagTable t;
  const Bytes p = makeProfile({{"desc", block("desc", 40)}});
  ASSERT_EQ(t.setFromMemory(p.data()), 0);
  const Bytes q = makeProfile({{"cprt", block("text", 20)}, {"wtpt", block("XYZ ", 20)}});
  ASSERT_EQ(t.setFromMemory(q.data()), 0);
  EXPECT_EQ(t.numberOfTags(), 2);
  EXPECT_FALSE(t.hasTag(sig("desc")));
  Bytes bad = q;
  // A size of 0xFFFF runs past the profile, so the reload fails, and the two tags loaded before it
  // are dropped too.
  putU32(bad, 140, 0xFFFF);
  EXPECT_EQ(t.setFromMemory(bad.data()), -1);
  EXPECT_EQ(t.numberOfTags(), 0);  // a failure leaves it empty
}

// ---------------------------------------------------------------------------
// Editing

TEST_F(TagTable, AddTagCopiesAndGrowsByEight) {
  // Storage starts at 8 slots and grows by 8, so the ninth addTag raises the capacity from 8 to
  // 16.
  csICCTagTable t;
  std::vector<Bytes> blocks;
  for (int i = 0; i < 9; ++i) {
    const std::string name = "t00" + std::to_string(i);
    const Bytes b = block("text", 12 + i, uint8_t(i));
    csICCTag* own = new csICCTag(sig(name.c_str()), uint32_t(b.size()), b.data());
    ASSERT_EQ(t.addTag(own), 0);
    EXPECT_NE(t.findTag(own->signature()), own);  // the table holds its own copy
    delete own;                                   // the caller still owns its tag
    EXPECT_EQ(t.capacity(), i < 8 ? 8u : 16u);
  }
  EXPECT_EQ(t.numberOfTags(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(t.tagAt(i)->size(), uint32_t(12 + i));
    EXPECT_EQ(t.tagAt(i)->data()[8], uint8_t(i + 8));
  }
  // Successful adds log nothing.
  EXPECT_EQ(logCount(), 0u);
}

TEST_F(TagTable, AddingAPresentSignatureIsADuplicate) {
  csICCTagTable t;
  const Bytes b = block("desc", 30);
  const csICCTag tag(sig("desc"), uint32_t(b.size()), b.data());
  ASSERT_EQ(t.addTag(&tag), 0);
  // A second add with a signature already present fails and leaves the count at 1.
  EXPECT_EQ(t.addTag(&tag), -1);
  EXPECT_TRUE(hasLog(LOG_ERROR, "duplicate tag", "tried to add another tag 'desc'"));
  EXPECT_EQ(t.numberOfTags(), 1);
  EXPECT_EQ(t.addTag(nullptr), -1);
  EXPECT_TRUE(hasLog(LOG_FATAL, "null pointer"));
  // A tag without data cannot be copied by the factory.
  const csICCTag empty;
  clearLog();
  // The copy is made through tagFactory, which refuses a tag with null data.
  EXPECT_EQ(t.addTag(&empty), -1);
  EXPECT_TRUE(
      hasLog(LOG_ERROR, "null pointer", "tagFactory called with null pointer to data block!"));
  EXPECT_EQ(t.numberOfTags(), 1);
}

TEST_F(TagTable, ReplaceTagKeepsPositionAndTakesTheSignature) {
  const Bytes p = makeProfile({{"desc", block("desc", 40, 1)},
                               {"dmnd", block("desc", 50, 2)},
                               {"cprt", block("text", 20)}});
  csICCTagTable t;
  ASSERT_EQ(t.setFromMemory(p.data()), 0);
  clearLog();
  const Bytes nb = block("desc", 60, 3);
  // The lookup uses the first argument, and the stored copy takes that signature instead of the
  // new tag's "xxxx"; only the type, "desc" in both, has to match.
  const csICCTag replacement(sig("xxxx"), uint32_t(nb.size()), nb.data());
  ASSERT_EQ(t.replaceTag(sig("dmnd"), &replacement), 0);
  EXPECT_EQ(t.numberOfTags(), 3);
  ASSERT_EQ(t.tagIndex(sig("dmnd")), 1);
  EXPECT_EQ(t.tagAt(1)->size(), 60u);
  EXPECT_EQ(0, std::memcmp(t.tagAt(1)->data(), nb.data(), 60));
  EXPECT_EQ(replacement.signature(), sig("xxxx"));  // the caller's tag is untouched
  EXPECT_FALSE(t.hasTag(sig("xxxx")));
  // A successful replace is silent.
  EXPECT_EQ(logCount(), 0u);

  // Replacing a tag with itself (a borrowed pointer from the table).
  csICCTag* self = t.findTag(sig("cprt"));
  // The argument and the stored tag are the same object here, so its data has to be copied before
  // the old tag is released.
  ASSERT_EQ(t.replaceTag(sig("cprt"), self), 0);
  EXPECT_EQ(t.findTag(sig("cprt"))->size(), 20u);
}

TEST_F(TagTable, ReplaceTagFailures) {
  const Bytes p = makeProfile({{"desc", block("desc", 40, 1)}});
  csICCTagTable t;
  ASSERT_EQ(t.setFromMemory(p.data()), 0);
  clearLog();
  const Bytes mluc = block("mluc", 28);
  const csICCTag other(sig("dscm"), uint32_t(mluc.size()), mluc.data());
  EXPECT_EQ(t.replaceTag(sig("desc"), &other), -1);
  EXPECT_TRUE(hasLog(LOG_ERROR, "tag mismatch",
                     "tried to replace tag 'dscm' (type 'mluc') with a 'desc' (wrong type 'desc')"))
      << testsupport::logAsText();
  // After a type mismatch the old tag stays in place with its type and size.
  EXPECT_EQ(t.findTag(sig("desc"))->typeSignature(), sig("desc"));  // the old tag stays
  EXPECT_EQ(t.findTag(sig("desc"))->size(), 40u);

  clearLog();
  EXPECT_EQ(t.replaceTag(sig("cprt"), &other), -1);
  EXPECT_TRUE(
      hasLog(LOG_ERROR, "tag not found", "tried to replace tag 'cprt', which cannot be found"));
  // A null replacement fails as well.
  EXPECT_EQ(t.replaceTag(sig("desc"), nullptr), -1);
}

TEST_F(TagTable, ReplaceOrAddTag) {
  csICCTagTable t;
  const Bytes a = block("text", 20, 1), b = block("text", 24, 2);
  const csICCTag first(sig("cprt"), uint32_t(a.size()), a.data());
  const csICCTag second(sig("cprt"), uint32_t(b.size()), b.data());
  // When the signature is absent, replaceOrAddTag adds the tag and logs a warning; once the
  // signature is present, it replaces the tag silently.
  ASSERT_EQ(t.replaceOrAddTag(&first), 0);
  EXPECT_TRUE(hasLog(LOG_WARNING, "tag not found",
                     "tried to replace tag 'cprt', which cannot be found. Adding tag instead"));
  EXPECT_EQ(t.numberOfTags(), 1);
  clearLog();
  ASSERT_EQ(t.replaceOrAddTag(&second), 0);
  EXPECT_EQ(logCount(), 0u);
  EXPECT_EQ(t.numberOfTags(), 1);
  EXPECT_EQ(t.findTag(sig("cprt"))->size(), 24u);
}

TEST_F(TagTable, ReplaceTagAtAndRemoveTagAt) {
  const Bytes p = makeProfile({{"aaaa", block("text", 12, 1)},
                               {"bbbb", block("text", 13, 2)},
                               {"cccc", block("text", 14, 3)},
                               {"dddd", block("text", 15, 4)}});
  csICCTagTable t;
  ASSERT_EQ(t.setFromMemory(p.data()), 0);
  clearLog();
  // No type check by index; the copy keeps the given tag's signature.
  const Bytes x = block("XYZ ", 20);
  const csICCTag xyz(sig("wtpt"), uint32_t(x.size()), x.data());
  // Index 1's tag is replaced by a copy that carries "wtpt", so "bbbb" is gone.
  ASSERT_EQ(t.replaceTagAt(1, &xyz), 0);
  EXPECT_EQ(t.tagIndex(sig("wtpt")), 1);
  EXPECT_FALSE(t.hasTag(sig("bbbb")));
  // The index must lie in 0..count-1: 4 of 4 and -1 both fail.
  EXPECT_EQ(t.replaceTagAt(4, &xyz), -1);
  EXPECT_TRUE(hasLog(LOG_ERROR, "index out of bounds", "tried to replace tag index 4 of 4"));
  EXPECT_EQ(t.replaceTagAt(-1, &xyz), -1);

  clearLog();
  // Removal shifts the later tags down one place and keeps their order.
  ASSERT_EQ(t.removeTagAt(0), 0);
  EXPECT_EQ(t.numberOfTags(), 3);
  EXPECT_EQ(t.tagIndex(sig("wtpt")), 0);
  EXPECT_EQ(t.tagIndex(sig("cccc")), 1);
  EXPECT_EQ(t.tagIndex(sig("dddd")), 2);
  EXPECT_EQ(t.tagAt(3), nullptr);
  ASSERT_EQ(t.removeTagAt(2), 0);
  EXPECT_EQ(t.numberOfTags(), 2);
  EXPECT_EQ(t.removeTagAt(2), -1);
  // Out-of-range removal is logged with the same "replace" wording.
  EXPECT_TRUE(hasLog(LOG_ERROR, "index out of bounds", "tried to replace tag index 2 of 2"));
  // The freed slot is used again without growing.
  ASSERT_EQ(t.addTag(&xyz) == 0 ? 1 : 0, 0);  // wtpt is present: duplicate
  const csICCTag again(sig("eeee"), uint32_t(x.size()), x.data());
  ASSERT_EQ(t.addTag(&again), 0);
  // Reading four entries gave four slots, and after two removals the added tag fits, so the
  // capacity stays 4.
  EXPECT_EQ(t.capacity(), 4u);
  EXPECT_EQ(t.numberOfTags(), 3);
}

TEST_F(TagTable, SameData) {
  const Bytes p = makeProfile({{"A2B0", block("mft2", 64, 5)},
                               {"A2B1", block("mft2", 64, 5)},
                               {"A2B2", block("mft2", 64, 6)},
                               {"B2A0", block("mft2", 60, 5)}});
  csICCTagTable t;
  ASSERT_EQ(t.setFromMemory(p.data()), 0);
  // Equal size and bytes compare true. A different fill or a different size compares false, and so
  // does any index out of range, even (4, 4).
  EXPECT_TRUE(t.sameData(0, 0));
  EXPECT_TRUE(t.sameData(0, 1));
  EXPECT_FALSE(t.sameData(0, 2));
  EXPECT_FALSE(t.sameData(0, 3));
  EXPECT_FALSE(t.sameData(0, 4));
  EXPECT_FALSE(t.sameData(4, 4));
  EXPECT_FALSE(t.sameData(-1, 0));
  EXPECT_TRUE(t.sameDataBySignature(sig("A2B1"), sig("A2B0")));
  EXPECT_FALSE(t.sameDataBySignature(sig("A2B2"), sig("A2B0")));
  // A signature that is not in the table gives false.
  EXPECT_FALSE(t.sameDataBySignature(sig("A2B0"), sig("gamt")));
}

// ---------------------------------------------------------------------------
// Assembling

TEST_F(TagTable, AssembleSingleThirteenByteTag) {
  csICCTagTable t;
  Bytes b = block("text", 13, 0x41);
  b[12] = 0x7F;
  // The 13-byte block is padded to 16, so the image ends at 144 + 16 = 160, with zero in the last
  // three bytes.
  const csICCTag tag(sig("cprt"), 13, b.data());
  ASSERT_EQ(t.addTag(&tag), 0);
  Assembled a;
  ASSERT_EQ(t.assembleBody(&a.block, &a.size), 0);
  ASSERT_EQ(a.size, 160u);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(a.block[i], 0) << i;  // left for the header
  EXPECT_EQ(getU32(a.block + 128), 1u);
  EXPECT_EQ(0, std::memcmp(a.block + 132, "cprt", 4));
  EXPECT_EQ(getU32(a.block + 136), 144u);
  EXPECT_EQ(getU32(a.block + 140), 13u);
  EXPECT_EQ(0, std::memcmp(a.block + 144, b.data(), 13));
  EXPECT_EQ(a.block[157], 0);
  EXPECT_EQ(a.block[158], 0);
  EXPECT_EQ(a.block[159], 0);
}

TEST_F(TagTable, AssembleSharesIdenticalBlocksAndAligns) {
  csICCTagTable t;
  const Bytes lut = block("mft2", 101, 9), other = block("mft2", 101, 10), xyz = block("XYZ ", 20);
  const csICCTag a0(sig("A2B0"), 101, lut.data());
  const csICCTag w(sig("wtpt"), 20, xyz.data());
  const csICCTag a1(sig("A2B1"), 101, lut.data());
  const csICCTag a2(sig("A2B2"), 101, other.data());
  for (const csICCTag* tag : {&a0, &w, &a1, &a2}) ASSERT_EQ(t.addTag(tag), 0);
  Assembled a;
  ASSERT_EQ(t.assembleBody(&a.block, &a.size), 0);
  // Blocks start right after the directory, at 128 + 4 + 48 = 180. Each 101-byte block takes 104
  // bytes after padding and wtpt takes 20. A2B1 matches A2B0 byte for byte and reuses its offset,
  // so the total is 180 + 104 + 20 + 104 = 408.
  const uint32_t first = 128 + 4 + 12 * 4;
  EXPECT_EQ(getU32(a.block + 128), 4u);
  const uint32_t off[4] = {getU32(a.block + 136), getU32(a.block + 148), getU32(a.block + 160),
                           getU32(a.block + 172)};
  EXPECT_EQ(off[0], first);
  EXPECT_EQ(off[1], first + 104);
  EXPECT_EQ(off[2], off[0]);  // shared, stored once
  EXPECT_EQ(off[3], first + 104 + 20);
  EXPECT_EQ(a.size, first + 104 + 20 + 104);
  for (uint32_t o : off) EXPECT_EQ(o % 4, 0u);
  EXPECT_EQ(0, std::memcmp(a.block + off[0], lut.data(), 101));
  EXPECT_EQ(0, std::memcmp(a.block + off[1], xyz.data(), 20));
  EXPECT_EQ(0, std::memcmp(a.block + off[3], other.data(), 101));
  EXPECT_EQ(0, std::memcmp(a.block + 132, "A2B0", 4));
  EXPECT_EQ(0, std::memcmp(a.block + 144, "wtpt", 4));
  EXPECT_EQ(0, std::memcmp(a.block + 156, "A2B1", 4));
  EXPECT_EQ(0, std::memcmp(a.block + 168, "A2B2", 4));

  // And it reads back as the same table.
  std::memcpy(a.block + 36, "acsp", 4);
  csICCTagTable back;
  ASSERT_EQ(back.setFromMemory(a.block, a.size), 0);
  ASSERT_EQ(back.numberOfTags(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(back.tagAt(i)->signature(), t.tagAt(i)->signature());
    EXPECT_EQ(back.tagAt(i)->size(), t.tagAt(i)->size());
    EXPECT_EQ(0, std::memcmp(back.tagAt(i)->data(), t.tagAt(i)->data(), t.tagAt(i)->size()));
  }
}

TEST_F(TagTable, AssembleWithoutListOrWithEmptyList) {
  csICCTagTable fresh;
  Assembled a;
  // A table that was never loaded or added to has no list: assembly fails, logs an error and
  // leaves the output pointer null.
  EXPECT_EQ(fresh.assembleBody(&a.block, &a.size), -1);
  EXPECT_EQ(a.block, nullptr);
  EXPECT_TRUE(hasLog(LOG_ERROR, "no profile data",
                     "tried to write a profile without tag list (null pointer)"));
  clearLog();
  const Bytes p = makeProfile({});
  csICCTagTable empty;
  ASSERT_EQ(empty.setFromMemory(p.data()), 0);
  Assembled b;
  // A loaded table with zero entries succeeds with a warning and yields 132 bytes: the header area
  // plus the count word.
  ASSERT_EQ(empty.assembleBody(&b.block, &b.size), 0);
  EXPECT_TRUE(hasLog(LOG_WARNING, "empty profile", "tried to write a profile with empty tag list"));
  EXPECT_EQ(b.size, 132u);
  EXPECT_EQ(getU32(b.block + 128), 0u);
  // Null output pointers fail.
  EXPECT_EQ(fresh.assembleBody(nullptr, nullptr), -1);
}

// Empty blocks (zero-size entries) that end up after every block with data
// still lie inside the written file, so that it reads back: after a text
// tag, and with no data at all.
TEST_F(TagTable, AssembledEmptyBlocksAtTheEndReadBack) {
  const Bytes p = makeProfile({{"aaaa", block("text", 13, 1)},
                               {"zero", Bytes()},
                               {"zer2", Bytes()},
                               {"bbbb", block("text", 12, 2)}});
  // In case 1, one 13-byte text tag comes before the two empty entries; in case 0, only the empty
  // entries remain. Either way their offsets must fall inside the written size, because the reader
  // refuses a zero-size entry placed at the very end.
  for (int dataTags : {1, 0}) {
    csICCTagTable t;
    ASSERT_EQ(t.setFromMemory(p.data()), 0);
    ASSERT_EQ(t.removeTagAt(3), 0);
    if (dataTags == 0) {
      ASSERT_EQ(t.removeTagAt(0), 0);
    }
    Assembled a;
    ASSERT_EQ(t.assembleBody(&a.block, &a.size), 0);
    EXPECT_EQ(a.size % 4, 0u);
    csICCTagTable again;
    ASSERT_EQ(again.setFromMemory(a.block, a.size), 0) << dataTags << " tags with data";
    ASSERT_EQ(again.numberOfTags(), t.numberOfTags());
    for (int i = 0; i < t.numberOfTags(); ++i) {
      EXPECT_EQ(again.tagAt(i)->signature(), t.tagAt(i)->signature());
      EXPECT_EQ(again.tagAt(i)->size(), t.tagAt(i)->size());
    }
  }
}

TEST_F(TagTable, AssembleAfterRemovingKeepsNoGaps) {
  csICCTagTable t;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "t00" + std::to_string(i);
    const Bytes b = block("text", 10 + i, uint8_t(i));
    const csICCTag tag(sig(name.c_str()), uint32_t(b.size()), b.data());
    ASSERT_EQ(t.addTag(&tag), 0);
  }
  ASSERT_EQ(t.removeTagAt(2), 0);
  Assembled a;
  ASSERT_EQ(t.assembleBody(&a.block, &a.size), 0);
  EXPECT_EQ(getU32(a.block + 128), 4u);
  // The offsets are laid out afresh after the removal: they start at 180, and each one advances by
  // the previous size rounded up to 4, so 11 bytes take 12.
  uint32_t expect = 128 + 4 + 48;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(getU32(a.block + 136 + 12 * i), expect);
    expect += (getU32(a.block + 140 + 12 * i) + 3) & ~3u;
  }
  EXPECT_EQ(a.size, expect);
}

// ---------------------------------------------------------------------------
// Real profiles against Little CMS 2

uint32_t beWord(icSig s) { return getU32(reinterpret_cast<const uint8_t*>(&s)); }

TEST_F(TagTable, RealProfilesAgreeWithLittleCms) {
  const std::vector<std::string> required = {
      "ghostscript/default_cmyk.icc", "ghostscript/default_rgb.icc", "ghostscript/default_gray.icc",
      "sRGB.icc", "colord/sRGB.icc"};
  for (const std::string& r : required)
    ASSERT_FALSE(testsupport::systemProfile(r).empty())
        << r
        << " is missing: scripts/test installs libgs-common, icc-profiles-free and colord-data";
  // Every system profile found is compared, and at least 20 are required so that the comparison
  // covers a spread of files.
  const std::vector<std::string> paths = testsupport::allSystemProfiles();
  ASSERT_GE(paths.size(), 20u);
  size_t tagsChecked = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    clearLog();
    const ExactCopy file(testsupport::readFile(path));
    ASSERT_GE(file.size, 132u);
    csICCTagTable t;
    // Each file is parsed with its exact length and must give the same entry count, signatures,
    // sizes and raw bytes as Little CMS.
    ASSERT_EQ(t.setFromMemory(file.data.get(), file.size), 0) << testsupport::logAsText();
    cmsHPROFILE h = cmsOpenProfileFromMem(file.data.get(), cmsUInt32Number(file.size));
    ASSERT_NE(h, nullptr);
    const cmsInt32Number count = cmsGetTagCount(h);
    ASSERT_EQ(count, t.numberOfTags());
    for (cmsInt32Number i = 0; i < count; ++i) {
      const csICCTag* tag = t.tagAt(i);
      const cmsTagSignature s = cmsGetTagSignature(h, cmsUInt32Number(i));
      // Little CMS gives signatures as integers that read the four bytes big-endian, so the stored
      // bytes are read the same way before comparing.
      ASSERT_EQ(uint32_t(s), beWord(tag->signature())) << "entry " << i;
      // With a null buffer, cmsReadRawTag returns the raw tag size; the second call copies the
      // bytes.
      const cmsUInt32Number size = cmsReadRawTag(h, s, nullptr, 0);
      ASSERT_EQ(size, tag->size()) << "entry " << i;
      std::vector<uint8_t> raw(size);
      ASSERT_EQ(cmsReadRawTag(h, s, raw.data(), size), size);
      EXPECT_EQ(0, std::memcmp(raw.data(), tag->data(), size)) << "entry " << i;
      ++tagsChecked;
    }
    cmsCloseProfile(h);
  }
  // Prints the number of profiles and tags covered.
  std::printf("[ lcms ] %zu profiles, %zu tags compared\n", paths.size(), tagsChecked);
  clearLog();
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The tag base and the factory

class Tag : public ::testing::Test {
 protected:
  // The factory logs through the same shared log, so it is cleared around each test.
  void SetUp() override { clearLog(); }
  void TearDown() override { clearLog(); }
};

TEST_F(Tag, ConstructionCopiesTheBlock) {
  // A default tag has a zero signature, no size and no data.
  const csICCTag empty;
  EXPECT_EQ(empty.signature(), 0u);
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.data(), nullptr);

  Bytes b = block("text", 16);
  csICCTag tag(sig("cprt"), 16, b.data());
  // The constructor copies the block, so changing the caller's buffer afterwards does not reach
  // the tag.
  EXPECT_NE(tag.data(), b.data());
  b[8] = 0xEE;  // the tag keeps its own copy
  EXPECT_NE(tag.data()[8], 0xEE);
  // The type signature is read from the first four bytes of the block.
  EXPECT_EQ(tag.typeSignature(), sig("text"));

  csICCTag copy(tag);
  EXPECT_EQ(copy.signature(), sig("cprt"));
  EXPECT_EQ(copy.size(), 16u);
  // The copy constructor makes a separate buffer holding the same bytes.
  EXPECT_NE(copy.data(), tag.data());
  EXPECT_EQ(0, std::memcmp(copy.data(), tag.data(), 16));

  csICCTag assigned;
  assigned = tag;
  EXPECT_EQ(assigned.size(), 16u);
  assigned = assigned;  // self-assignment keeps the block
  EXPECT_EQ(assigned.size(), 16u);
  EXPECT_EQ(0, std::memcmp(assigned.data(), tag.data(), 16));

  const Bytes c = block("XYZ ", 20);
  // setData replaces the block, and the type signature follows the new bytes.
  assigned.setData(20, c.data());
  EXPECT_EQ(assigned.size(), 20u);
  EXPECT_EQ(assigned.typeSignature(), sig("XYZ "));
  assigned.setSignature(sig("wtpt"));
  EXPECT_EQ(assigned.signature(), sig("wtpt"));
}

TEST_F(Tag, FactoryRefusesANullBlock) {
  // A null block is refused with exactly one error and no tag.
  EXPECT_EQ(tagFactory(sig("desc"), 10, nullptr), nullptr);
  ASSERT_EQ(logCount(), 1u);
  EXPECT_EQ(logLevel(0), LOG_ERROR);
  EXPECT_STREQ(logTitle(0), "null pointer");
  EXPECT_STREQ(logText(0), "tagFactory called with null pointer to data block!");
}

TEST_F(Tag, FactoryKeepsUnknownAndShortBlocksAsPlainTags) {
  // Each of these 24-byte blocks comes back as a plain csICCTag, with signature, size and bytes
  // copied unchanged.
  for (const char* type : {"sf32", "zzzz", "sig "}) {
    const Bytes b = block(type, 24);
    std::unique_ptr<csICCTag> tag(tagFactory(sig("abcd"), 24, b.data()));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(typeid(*tag), typeid(csICCTag));
    EXPECT_EQ(tag->signature(), sig("abcd"));
    EXPECT_EQ(tag->size(), 24u);
    EXPECT_EQ(0, std::memcmp(tag->data(), b.data(), 24));
  }
  const uint8_t two[2] = {'x', 'y'};
  // A 2-byte block, too short to hold a type signature, is still kept as a tag, and nothing is
  // logged.
  std::unique_ptr<csICCTag> shortTag(tagFactory(sig("abcd"), 2, two));
  ASSERT_NE(shortTag, nullptr);
  EXPECT_EQ(shortTag->size(), 2u);
  EXPECT_EQ(logCount(), 0u);
}

}  // namespace
