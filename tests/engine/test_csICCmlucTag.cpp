/*
 * Tests the mluc tag: a 16-byte header holding the type, the record count at 8 and the record size
 * at 12, then 12-byte records (language, country, length, offset) and then string storage. The
 * checking constructor, given data and an available size, measures how far the records and strings
 * reach and refuses a block that does not fit, logging one error. The constructor that takes a
 * signature keeps the whole block and bounds each lookup instead. addRecord and removeRecord share
 * equal strings and move the others so that an add followed by a remove restores the block byte
 * for byte. reserve grows the capacity and gives it back only when the slack is large.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LogProbe.h"
#include "csICCCodec.h"
#include "csICCLog.h"
#include "csICCTag.h"
#include "csICCmlucTag.h"

namespace {

using testsupport::countLog;
using Bytes = std::vector<uint8_t>;

// Language and country codes used as record keys in the blocks below.
constexpr uint16_t EN = csICCmlucTag::code("en"), US = csICCmlucTag::code("US");
constexpr uint16_t DE = csICCmlucTag::code("de"), DE_ = csICCmlucTag::code("DE");
constexpr uint16_t FR = csICCmlucTag::code("fr"), FR_ = csICCmlucTag::code("FR");

// ASCII text as big-endian 16-bit units.
Bytes utf16(const std::string& s) {
  Bytes out;
  for (char ch : s) {
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(ch));
  }
  return out;
}

// Fields in the order mlucBlock writes them into each 12-byte record.
struct Record {
  uint16_t language, country;
  uint32_t length, offset;
};

// An mluc block with the given records (offsets as given) and string storage
// appended after the record array.
Bytes mlucBlock(const std::vector<Record>& records, const Bytes& storage) {
  // The record size is also written into the header at offset 12; the tests below alter it to make
  // blocks corrupt.
  const size_t recSize = 12;
  Bytes b(16 + records.size() * recSize, 0);
  writeSig(b.data(), makeSig("mluc"));
  writeU32(b.data() + 8, static_cast<uint32_t>(records.size()));
  writeU32(b.data() + 12, static_cast<uint32_t>(recSize));
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t* r = b.data() + 16 + recSize * i;
    writeU16(r, records[i].language);
    writeU16(r + 2, records[i].country);
    writeU32(r + 4, records[i].length);
    writeU32(r + 8, records[i].offset);
  }
  b.insert(b.end(), storage.begin(), storage.end());
  return b;
}

// Two records, "Printer" (en_US) and "Drucker" (de_DE), stored one after the
// other from offset 40; the strings end at 68.
Bytes twoRecords() {
  Bytes storage = utf16("Printer");
  Bytes de = utf16("Drucker");
  storage.insert(storage.end(), de.begin(), de.end());
  // The records end at 16+2*12 = 40. Each 7-letter name takes 14 bytes, so "Drucker" starts at 54
  // and ends at 68.
  return mlucBlock({{EN, US, 14, 40}, {DE, DE_, 14, 54}}, storage);
}

// en_US and fr_FR share "Sample", de_DE has "Muster", and an empty record.
Bytes sharedRecords() {
  Bytes storage = utf16("Sample");
  Bytes de = utf16("Muster");
  storage.insert(storage.end(), de.begin(), de.end());
  // Four records end at 64. en_US and fr_FR both point at the 12 bytes at 64, and de_DE points at
  // 76. The it_IT record has length 0 and offset 0 and owns no bytes.
  return mlucBlock({{EN, US, 12, 64},
                    {FR, FR_, 12, 64},
                    {DE, DE_, 12, 76},
                    {csICCmlucTag::code("it"), csICCmlucTag::code("IT"), 0, 0}},
                   storage);
}

std::string textOf(const csICCmlucTag& tag, uint32_t i) {
  const uint8_t* p = tag.nameData(i);
  if (!p) return "<none>";
  std::string s;
  for (uint32_t k = 0; k + 1 < tag.nameLength(i); k += 2) s += static_cast<char>(p[k + 1]);
  return s;
}

Bytes blockOf(const csICCTag& tag) { return Bytes(tag.data(), tag.data() + tag.size()); }

// Clears the log before and after each test, so log counts see only entries from that test.
class MlucTag : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
  void TearDown() override { clearLog(); }
};

TEST_F(MlucTag, CheckingConstructorMeasuresRecordsAndStrings) {
  // Strings ending at offset 80 with 20 more bytes readable after them.
  Bytes block = mlucBlock({{EN, US, 16, 40}, {DE, DE_, 24, 56}}, Bytes(40 + 20, 0x11));
  csICCmlucTag tag(block.data(), static_cast<uint32_t>(block.size()));
  EXPECT_EQ(tag.size(), 80u);
  EXPECT_EQ(tag.capacity(), 80u);
  EXPECT_EQ(tag.signature(), makeSig("mluc"));
  EXPECT_EQ(tag.numberOfRecords(), 2u);
  EXPECT_EQ(tag.storageOffset(), 40u);
  EXPECT_EQ(tag.nameOffset(1), 56u);
  EXPECT_EQ(logCount(), 0u);

  // Records alone may be longer than the strings.
  Bytes empty = mlucBlock({{EN, US, 0, 0}}, {});
  // With only an empty record, the size is where the records end: 16+12 = 28.
  EXPECT_EQ(csICCmlucTag(empty.data(), 28).size(), 28u);
}

struct RefusedCase {
  const char* name;
  Bytes block;
  uint32_t available;
  const char* title;
  const char* text;  // null: any text
};

TEST_F(MlucTag, CheckingConstructorRefusesWhatDoesNotFit) {
  // Ten records need 16+120 = 136 bytes, more than the 100 made available.
  Bytes ten = mlucBlock(std::vector<Record>(10, {EN, US, 0, 0}), {});
  Bytes desc = twoRecords();
  writeSig(desc.data(), makeSig("desc"));
  Bytes huge = twoRecords();
  writeU32(huge.data() + 8, 0xFFFFFFFFu);
  Bytes hugeSize = twoRecords();
  writeU32(hugeSize.data() + 12, 0xFFFFFFFFu);
  Bytes longString = twoRecords();
  // Sets the length field of the second record, at 16+12+4.
  writeU32(longString.data() + 16 + 12 + 4, 0xFFFFFFF0u);
  Bytes smallRecords = mlucBlock({}, Bytes(16, 0));
  // Declares one record of 8 bytes, smaller than the 12 that each record needs.
  writeU32(smallRecords.data() + 8, 1);
  writeU32(smallRecords.data() + 12, 8);
  const RefusedCase cases[] = {
      {"10 records in 100 bytes", ten, 100, "corrupt tag data",
       "mluc tag with 10 records (size 12) is larger than tag buffer"},
      {"wrong type", desc, 68, "wrong tag type", "tag type is not 'mluc' but'desc'"},
      {"count 0xFFFFFFFF", huge, 68, "corrupt tag data",
       "mluc tag with -1 records (size 12) is larger than tag buffer"},
      {"record size 0xFFFFFFFF", hugeSize, 68, "corrupt tag data", nullptr},
      {"string past the buffer", longString, 68, "corrupt tag data", nullptr},
      {"string one byte past the buffer", twoRecords(), 67, "corrupt tag data", nullptr},
      {"records smaller than 12 bytes", smallRecords, 32, "corrupt tag data", nullptr},
      {"header cut", twoRecords(), 12, "corrupt tag data", nullptr},
      {"no bytes", twoRecords(), 0, "corrupt tag data", nullptr},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    csICCmlucTag tag(c.block.data(), c.available);
    // A refused block keeps no bytes at all, unlike the lut tags, which keep theirs.
    EXPECT_EQ(tag.size(), 0u);
    EXPECT_EQ(tag.data(), nullptr);
    ASSERT_EQ(logCount(), 1u);
    EXPECT_EQ(logLevel(0), LOG_ERROR);
    EXPECT_STREQ(logTitle(0), c.title);
    if (c.text) {
      EXPECT_STREQ(logText(0), c.text);
    }
  }
}

TEST_F(MlucTag, FactoryBlocksReadSafelyWhateverTheirCounts) {
  Bytes block = twoRecords();
  // Although "desc" is passed as the signature, the factory returns an mluc tag for this block.
  std::unique_ptr<csICCTag> made(tagFactory(makeSig("desc"), 68, block.data()));
  auto* tag = dynamic_cast<csICCmlucTag*>(made.get());
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->indexOf(DE, DE_), 1u);
  EXPECT_EQ(tag->indexOf(FR, FR_), csICCmlucTag::INDEX_NOTFOUND);
  EXPECT_EQ(textOf(*tag, 0), "Printer");
  EXPECT_EQ(textOf(*tag, 1), "Drucker");
  EXPECT_EQ(tag->languageCode(1), DE);
  EXPECT_EQ(tag->countryCode(1), DE_);

  // The count claims four billion records, the block holds two, and the
  // second string reaches past the block.
  Bytes bad = block;
  writeU32(bad.data() + 8, 0xFFFFFFFFu);
  writeU32(bad.data() + 16 + 12 + 4, 1000);
  csICCmlucTag lying(makeSig("desc"), static_cast<uint32_t>(bad.size()), bad.data());
  EXPECT_EQ(lying.indexOf(FR, FR_), csICCmlucTag::INDEX_NOTFOUND);
  EXPECT_EQ(lying.indexOf(DE, DE_), 1u);
  EXPECT_EQ(lying.nameData(1), nullptr);
  EXPECT_EQ(lying.nameLength(5), 0u) << "record 5 lies past the block";
  // The offset where storage begins is reported as 0xFFFFFFFF instead of wrapping around to a
  // small value.
  EXPECT_EQ(lying.storageOffset(), 0xFFFFFFFFu);

  Bytes stub = {'m', 'l', 'u', 'c', 0, 0};
  // Six bytes do not even hold the header, so the tag reports no records and logs nothing.
  csICCmlucTag tiny(makeSig("desc"), 6, stub.data());
  EXPECT_EQ(tiny.numberOfRecords(), 0u);
  EXPECT_EQ(tiny.indexOf(EN, US), csICCmlucTag::INDEX_NOTFOUND);
  EXPECT_EQ(logCount(), 0u);
}

struct RoundTrip {
  const char* name;
  Bytes block;
  Bytes text;
  // When true, only the 12 record bytes are added because the new record points at an existing
  // equal string.
  bool shares;  // the new record reuses a stored string
};

TEST_F(MlucTag, AddThenRemoveRestoresTheBlockByteForByte) {
  const RoundTrip cases[] = {
      {"new string", twoRecords(), utf16("Imprimante"), false},
      {"equal string is shared", twoRecords(), utf16("Drucker"), true},
      {"empty string", twoRecords(), {}, false},
      {"block with shared and empty records", sharedRecords(), utf16("Esempio"), false},
      {"sharing in a shared block", sharedRecords(), utf16("Sample"), true},
      {"empty block", mlucBlock({}, {}), utf16("Printer"), false},
  };
  const uint16_t NL = csICCmlucTag::code("nl"), BE = csICCmlucTag::code("BE");
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    csICCmlucTag tag(makeSig("desc"), static_cast<uint32_t>(c.block.size()), c.block.data());
    const uint32_t records = tag.numberOfRecords();
    // Each round trip adds nl_BE as the last record and then removes it again.
    ASSERT_EQ(tag.addRecord(NL, BE, static_cast<uint32_t>(c.text.size()), c.text.data()), 0);
    EXPECT_EQ(tag.numberOfRecords(), records + 1);
    EXPECT_EQ(tag.size(), c.block.size() + 12 + (c.shares ? 0 : c.text.size()));
    ASSERT_EQ(tag.indexOf(NL, BE), records);
    ASSERT_NE(tag.nameData(records), nullptr);
    EXPECT_EQ(Bytes(tag.nameData(records), tag.nameData(records) + c.text.size()), c.text);
    // Every record added moves the storage up by 12 bytes, so the earlier records must still read
    // their original texts from the new offsets.
    for (uint32_t i = 0; i < records; ++i) {
      csICCmlucTag before(makeSig("desc"), static_cast<uint32_t>(c.block.size()), c.block.data());
      EXPECT_EQ(textOf(tag, i), textOf(before, i)) << "record " << i;
    }
    // The edited block passes the checking constructor and measures its size.
    csICCmlucTag checked(tag.data(), tag.size());
    EXPECT_EQ(checked.size(), tag.size());

    // Removing the added record must shift the storage back and drop any bytes it added, restoring
    // the original block exactly.
    ASSERT_EQ(tag.removeRecord(records), 0);
    EXPECT_EQ(blockOf(tag), c.block);
    EXPECT_EQ(logCount(), 0u);
  }
}

TEST_F(MlucTag, RemovingKeepsSharedStringsAndMovesTheOthers) {
  Bytes block = sharedRecords();
  csICCmlucTag tag(makeSig("desc"), static_cast<uint32_t>(block.size()), block.data());
  // fr_FR still points at "Sample", so only the 12 record bytes are removed.
  ASSERT_EQ(tag.removeRecord(0), 0);  // en_US shares "Sample" with fr_FR
  EXPECT_EQ(tag.size(), block.size() - 12) << "string bytes kept";
  EXPECT_EQ(tag.indexOf(FR, FR_), 0u);
  EXPECT_EQ(textOf(tag, 0), "Sample");
  EXPECT_EQ(textOf(tag, 1), "Muster");

  // The second removal takes one more record and the 12 bytes of "Sample": 12 + 12 + 12 = 36 in
  // all.
  ASSERT_EQ(tag.removeRecord(0), 0);  // now "Sample" is unused and goes
  EXPECT_EQ(tag.size(), block.size() - 36);
  EXPECT_EQ(textOf(tag, 0), "Muster");
  // With two records left (de_DE and the empty it_IT), storage starts at 16+2*12 = 40, where
  // "Muster" now sits.
  EXPECT_EQ(tag.nameOffset(0), 16u + 2 * 12);
  ASSERT_EQ(tag.removeRecord(1), 0);  // the empty record
  ASSERT_EQ(tag.removeRecord(0), 0);
  EXPECT_EQ(blockOf(tag), mlucBlock({}, {}));
  EXPECT_EQ(logCount(), 0u);

  // Removing the first of two separate strings moves the second one down.
  Bytes two = twoRecords();
  csICCmlucTag pair(makeSig("desc"), static_cast<uint32_t>(two.size()), two.data());
  ASSERT_EQ(pair.removeRecord(0), 0);
  // Removing en_US drops one record and its 14 string bytes, so "Drucker" moves from 54 down to
  // 16+12 = 28.
  EXPECT_EQ(pair.size(), 68u - 12 - 14);
  EXPECT_EQ(pair.nameOffset(0), 28u);
  EXPECT_EQ(textOf(pair, 0), "Drucker");
}

TEST_F(MlucTag, OverlappingStringsAreKeptWithAWarning) {
  // de_DE's string starts inside en_US's.
  Bytes block = mlucBlock({{EN, US, 14, 40}, {DE, DE_, 10, 44}}, utf16("Printer"));
  csICCmlucTag tag(makeSig("desc"), static_cast<uint32_t>(block.size()), block.data());
  ASSERT_EQ(tag.removeRecord(0), 0);
  ASSERT_EQ(logCount(), 1u);
  EXPECT_EQ(logLevel(0), LOG_WARNING);
  EXPECT_STREQ(logTitle(0), "mluc strings overlap");
  EXPECT_STREQ(logText(0), "mluc tag contains overlapping string 1");
  // en_US's string bytes stay because de_DE still uses some of them, so de_DE reads "inter", 4
  // bytes into "Printer".
  EXPECT_EQ(tag.size(), block.size() - 12);
  EXPECT_EQ(textOf(tag, 0), "inter");
}

TEST_F(MlucTag, EditsOfInconsistentBlocksAreRefusedAndChangeNothing) {
  Bytes past = twoRecords();
  // The second string's offset field is set to 60, so "Drucker" would end at 74, past the 68-byte
  // block.
  writeU32(past.data() + 16 + 12 + 8, 60);  // "Drucker" would end at 74 > 68
  Bytes intoRecords = twoRecords();
  writeU32(intoRecords.data() + 16 + 8, 20);  // a string inside the record array
  Bytes countPast = twoRecords();
  // Five records would need 16+60 = 76 bytes, more than the block holds.
  writeU32(countPast.data() + 8, 5);
  for (const Bytes& block : {past, intoRecords, countPast}) {
    clearLog();
    csICCmlucTag tag(makeSig("desc"), static_cast<uint32_t>(block.size()), block.data());
    const Bytes fr = utf16("Imprimante");
    EXPECT_EQ(tag.addRecord(FR, FR_, static_cast<uint32_t>(fr.size()), fr.data()), -1);
    EXPECT_EQ(tag.removeRecord(0), -1);
    // The add and the remove are each refused with one error, and the block stays as it was.
    EXPECT_EQ(countLog(LOG_ERROR, "corrupt tag data"), 2u);
    EXPECT_EQ(blockOf(tag), block);
  }

  clearLog();
  Bytes ok = twoRecords();
  csICCmlucTag tag(makeSig("desc"), static_cast<uint32_t>(ok.size()), ok.data());
  // A null text with a nonzero length is refused with a fatal log entry.
  EXPECT_EQ(tag.addRecord(FR, FR_, 4, nullptr), -1);
  EXPECT_EQ(countLog(LOG_FATAL, "null pointer"), 1u);
#ifdef NDEBUG
  // Programming errors: asserted in debug builds, refused in release builds.
  const Bytes text = utf16("x");
  EXPECT_EQ(tag.addRecord(EN, US, 2, text.data()), -1);
  // There are only two records, so index 2 is out of range.
  EXPECT_EQ(tag.removeRecord(2), -1);
  EXPECT_EQ(countLog(LOG_ERROR, "duplicate record"), 1u);
  EXPECT_EQ(countLog(LOG_ERROR, "index out of bounds"), 1u);
#endif
  EXPECT_EQ(blockOf(tag), ok);
}

TEST_F(MlucTag, StringsFromTheTagItselfAndFreshTags) {
  Bytes block = twoRecords();
  csICCmlucTag tag(makeSig("desc"), static_cast<uint32_t>(block.size()), block.data());
  // The source lies in the block that the edit reallocates.
  ASSERT_EQ(tag.addRecord(FR, FR_, 8, tag.nameData(1) + 2), 0);
  EXPECT_EQ(textOf(tag, 2), "ruck");

  // A tag built with no bytes gets a full header on its first add: one record ending at 28 and its
  // 16-byte string stored there.
  csICCmlucTag fresh(makeSig("dmnd"), 0, nullptr);
  const Bytes text = utf16("Quorvane");
  ASSERT_EQ(fresh.addRecord(EN, US, static_cast<uint32_t>(text.size()), text.data()), 0);
  EXPECT_EQ(blockOf(fresh), mlucBlock({{EN, US, 16, 28}}, text));
}

TEST_F(MlucTag, ReserveKeepsModestSlackAndNeverCuts) {
  Bytes block = twoRecords();
  csICCmlucTag tag(makeSig("desc"), 68, block.data());
  // Growing to 1000 changes only the capacity, not the size.
  ASSERT_EQ(tag.reserve(1000), 0);
  EXPECT_EQ(tag.capacity(), 1000u);
  EXPECT_EQ(tag.size(), 68u);
  ASSERT_EQ(tag.reserve(100), 0);
  // Asking for less keeps the capacity while the slack (1000 - 68 = 932) stays within 4095.
  EXPECT_EQ(tag.capacity(), 1000u) << "932 bytes of slack are kept";
  ASSERT_EQ(tag.reserve(68 + 6000), 0);
  ASSERT_EQ(tag.reserve(68), 0);
  // After growing to 6068, a request for 68 leaves 6000 bytes of slack, more than 4095, so the
  // capacity drops back to the size.
  EXPECT_EQ(tag.capacity(), 68u) << "more than 4095 bytes of slack are given back";
  ASSERT_EQ(tag.reserve(10), 0);
  EXPECT_EQ(tag.capacity(), 68u);
  EXPECT_EQ(blockOf(tag), block);

  // A copy's capacity equals its size, and setData resets the capacity to the new block's size.
  csICCmlucTag copy(tag);
  EXPECT_EQ(copy.capacity(), copy.size());
  tag.setData(static_cast<uint32_t>(block.size()), block.data());
  EXPECT_EQ(tag.capacity(), 68u);
}

}  // namespace
