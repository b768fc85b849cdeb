/*
 * Tests the profile-sequence description tag and the profile-sequence identifier tag. Helpers
 * build desc, mluc, description and pseq blocks byte by byte, and tagOf and blockOf move bytes
 * into and out of generic tags. The pseq tests walk descriptions by offset, read their fixed
 * fields, append descriptions from a profile header, and check that damaged or cut blocks are
 * refused with warnings and left unchanged. The psid test checks the byte layout of two mluc
 * records. Random damage checks that readers and mluc editors stay inside the bytes they were
 * given.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LogProbe.h"
#include "csICCCodec.h"
#include "csICCLog.h"
#include "csICCProfileHeader.h"
#include "csICCTag.h"
#include "csICCmlucTag.h"
#include "csICCpseqTag.h"
#include "csICCpsidTag.h"

namespace {

using testsupport::countLog;
using Bytes = std::vector<uint8_t>;

// A desc block: ASCII text with its zero, `unicode` as 16-bit units, an empty
// ScriptCode part (90 + n + 2 m bytes).
Bytes descBlock(const std::string& ascii, const std::string& unicode = "") {
  // n counts the ASCII text and its terminating zero. The count sits at 8 and the text at 12. The
  // Unicode count sits at 16 + n and the units start at 20 + n. Seventy zero bytes of ScriptCode
  // part follow, which gives 90 + n + 2 m bytes. descBlock("") is 91 bytes.
  const uint32_t n = static_cast<uint32_t>(ascii.size() + 1);
  const uint32_t m = static_cast<uint32_t>(unicode.size());
  Bytes b(90 + n + 2 * m, 0);
  writeSig(b.data(), makeSig("desc"));
  writeU32(b.data() + 8, n);
  std::memcpy(b.data() + 12, ascii.c_str(), n);
  writeU32(b.data() + 16 + n, m);
  // Each char is written as one 16-bit unit.
  for (uint32_t i = 0; i < m; ++i) writeU16(b.data() + 20 + n + 2 * i, unicode[i]);
  return b;
}

// An mluc block with one en_US record.
Bytes mlucBlock(const std::string& text) {
  // An empty mluc tag is built up with one record. A zero high byte before each ASCII char makes
  // big-endian 16-bit units. The tag's bytes are copied out as they stand after addRecord.
  csICCmlucTag tag(makeSig("desc"), 0, nullptr);
  Bytes units;
  for (char ch : text) {
    units.push_back(0);
    units.push_back(static_cast<uint8_t>(ch));
  }
  tag.addRecord(csICCmlucTag::code("en"), csICCmlucTag::code("US"),
                static_cast<uint32_t>(units.size()), units.data());
  return Bytes(tag.data(), tag.data() + tag.size());
}

// One description: the 20 fixed bytes and the two embedded blocks.
Bytes description(icSig manufacturer, icSig model, uint64_t attributes, const Bytes& md,
                  const Bytes& dd) {
  // There are 20 fixed bytes: manufacturer at 0, model at 4 and the 64-bit attributes at 8, passed
  // to writeU64 as its two 32-bit halves. Bytes 16..19 stay zero, which the tests read back as
  // technology 0.
  Bytes b(20, 0);
  writeSig(b.data(), manufacturer);
  writeSig(b.data() + 4, model);
  writeU64(b.data() + 8, static_cast<uint32_t>(attributes),
           static_cast<uint32_t>(attributes >> 32));
  b.insert(b.end(), md.begin(), md.end());
  b.insert(b.end(), dd.begin(), dd.end());
  return b;
}

Bytes pseqBlock(uint32_t count, const std::vector<Bytes>& descriptions) {
  Bytes b(12, 0);
  writeSig(b.data(), makeSig("pseq"));
  // The count is written as given, whatever descriptions follow, so damaged cases can claim more
  // descriptions than the block holds.
  writeU32(b.data() + 8, count);
  for (const Bytes& d : descriptions) b.insert(b.end(), d.begin(), d.end());
  return b;
}

csICCTag tagOf(const Bytes& block) {
  // The generic tag carries the block's bytes, so what appendDescription reads is the block's own
  // content.
  return csICCTag(makeSig("dmnd"), static_cast<uint32_t>(block.size()), block.data());
}

Bytes blockOf(const csICCTag& tag) { return Bytes(tag.data(), tag.data() + tag.size()); }

class PseqTag : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
  void TearDown() override { clearLog(); }
};

TEST_F(PseqTag, WalkFindsEachDescriptionAfterTheLengthsBeforeIt) {
  const Bytes md0 = descBlock("Quorvane"), dd0 = mlucBlock("Press 7");
  const Bytes md1 = mlucBlock("Other"), dd1 = descBlock("Proofer", "Proofer X");
  const Bytes md2 = descBlock(""), dd2 = descBlock("");
  const Bytes block = pseqBlock(3, {description(makeSig("QVRN"), makeSig("PR07"), 5, md0, dd0),
                                    description(makeSig("OTHR"), makeSig("PF01"), 0, md1, dd1),
                                    description(0, 0, 0, md2, dd2)});
  std::unique_ptr<csICCTag> made(
      tagFactory(makeSig("pseq"), static_cast<uint32_t>(block.size()), block.data()));
  auto* tag = dynamic_cast<csICCpseqTag*>(made.get());
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->count(), 3u);
  // Each description starts after the one before it: 20 fixed bytes plus the lengths of its two
  // blocks. The walk has to parse both desc and mluc blocks to find them.
  const uint32_t first = 12, second = first + 20 + md0.size() + dd0.size();
  const uint32_t third = second + 20 + md1.size() + dd1.size();
  EXPECT_EQ(tag->findDescriptionOffset(0), first);
  EXPECT_EQ(tag->findDescriptionOffset(1), second);
  EXPECT_EQ(tag->findDescriptionOffset(2), third);
  // Index 3 is past the count of 3, so the walk answers 0.
  EXPECT_EQ(tag->findDescriptionOffset(3), 0u);

  icSig manufacturer = 0, model = 0, technology = 1;
  uint64_t attributes = 0;
  // technology starts at 1, so reading back 0 shows it was written from the zero field.
  ASSERT_EQ(tag->getDescription(1, &manufacturer, &model, &attributes, &technology), 0);
  EXPECT_EQ(manufacturer, makeSig("OTHR"));
  EXPECT_EQ(model, makeSig("PF01"));
  EXPECT_EQ(attributes, 0u);
  EXPECT_EQ(technology, 0u);
  // Null pointers just skip those fields.
  ASSERT_EQ(tag->getDescription(2, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(logCount(), 0u);

  // A failing lookup returns -1 and logs one warning naming the index.
  EXPECT_EQ(tag->getDescription(3, nullptr, nullptr, &attributes, nullptr), -1);
  ASSERT_EQ(logCount(), 1u);
  EXPECT_STREQ(logTitle(0), "could not find description");
  EXPECT_STREQ(logText(0), "pseq: findDescriptionOffset(3) failed");
}

TEST_F(PseqTag, AppendThenGetReturnsWhatWasAppended) {
  csICCProfileHeader header;
  header.setManufacturer(makeSig("QVRN"));
  header.setModel(makeSig("GM01"));
  header.setAttributes(0x0123456789ABCDEFull);
  Bytes padded = descBlock("Quorvane", "Quorvane");
  // The desc block is followed by three extra zero bytes, like a padded directory entry.
  padded.resize(padded.size() + 3, 0);  // directory sizes are often padded
  const csICCTag md = tagOf(padded), dd = tagOf(mlucBlock("Gamutry press"));

  csICCpseqTag tag;
  EXPECT_EQ(tag.signature(), makeSig("pseq"));
  EXPECT_EQ(blockOf(tag), pseqBlock(0, {}));
  ASSERT_EQ(tag.appendDescription(header, false, &md, &dd), 0);
  csICCProfileHeader other;
  other.setManufacturer(makeSig("OTHR"));
  // Null blocks are allowed. The true flag only logs a warning that technology is not implemented.
  ASSERT_EQ(tag.appendDescription(other, true, nullptr, nullptr), 0);
  ASSERT_EQ(logCount(), 1u);
  EXPECT_EQ(logLevel(0), LOG_WARNING);
  EXPECT_STREQ(logTitle(0), "not implemented");
  EXPECT_STREQ(logText(0), "pseq: technology tag not implemented yet");

  EXPECT_EQ(tag.count(), 2u);
  // Only the recognised desc length is stored, so the three padding bytes are subtracted.
  const uint32_t second = 12 + 20 + static_cast<uint32_t>(padded.size() - 3 + dd.size());
  EXPECT_EQ(tag.findDescriptionOffset(1), second);
  // The second description has no blocks, so each is stored as descBlock(""), 91 bytes.
  EXPECT_EQ(tag.size(), second + 20 + 91 + 91);
  // The first description's text starts at 12 + 20 = 32.
  EXPECT_EQ(Bytes(tag.data() + 32, tag.data() + 32 + padded.size() - 3),
            Bytes(padded.begin(), padded.end() - 3));

  icSig manufacturer = 0, model = 0, technology = 1;
  uint64_t attributes = 0;
  ASSERT_EQ(tag.getDescription(0, &manufacturer, &model, &attributes, &technology), 0);
  EXPECT_EQ(manufacturer, makeSig("QVRN"));
  EXPECT_EQ(model, makeSig("GM01"));
  EXPECT_EQ(attributes, 0x0123456789ABCDEFull);
  EXPECT_EQ(technology, 0u);
  ASSERT_EQ(tag.getDescription(1, &manufacturer, &model, &attributes, &technology), 0);
  EXPECT_EQ(manufacturer, makeSig("OTHR"));
  EXPECT_EQ(attributes, 0u);
  // A missing description is stored as an empty desc block.
  EXPECT_EQ(Bytes(tag.data() + second + 20, tag.data() + second + 111), descBlock(""));
  EXPECT_EQ(logCount(), 1u);

  // The factory's copy of the result reads the same.
  std::unique_ptr<csICCTag> copy(tagFactory(makeSig("pseq"), tag.size(), tag.data()));
  EXPECT_EQ(dynamic_cast<csICCpseqTag&>(*copy).findDescriptionOffset(1), second);
}

struct DamagedCase {
  const char* name;
  Bytes block;
  uint32_t index;     // description asked for
  const char* title;  // the walk's warning
  const char* text;   // null: any text
};

TEST_F(PseqTag, DamagedSequencesStopInsideTheBlock) {
  const Bytes good =
      description(makeSig("QVRN"), makeSig("PR07"), 0, descBlock("A"), mlucBlock("B"));
  Bytes textType = description(0, 0, 0, descBlock("A"), descBlock("B"));
  writeSig(textType.data() + 20, makeSig("text"));
  Bytes xyzModel = description(0, 0, 0, descBlock("A"), descBlock("B"));
  writeSig(xyzModel.data() + 20 + 92, makeSig("XYZ "));
  Bytes hugeAscii = description(0, 0, 0, descBlock("A"), descBlock("B"));
  writeU32(hugeAscii.data() + 20 + 8, 0xFFFFFFF0u);
  Bytes hugeUnicode = description(0, 0, 0, descBlock("A"), descBlock("B"));
  writeU32(hugeUnicode.data() + 20 + 16 + 2, 0x7FFFFFFFu);
  Bytes mlucPast = description(0, 0, 0, mlucBlock("A"), descBlock("B"));
  writeU32(mlucPast.data() + 20 + 24, 4000);
  Bytes cut = pseqBlock(2, {good, good});
  cut.resize(cut.size() - 40);

  // The byte offsets used to damage these cases follow from the helpers. descBlock("A") is 92
  // bytes, so the model block's type is at 20 + 92. The ASCII count is at 20 + 8. The Unicode
  // count is at 20 + 16 + n with n = 2. At 20 + 24 is the first mluc record's name offset, set
  // here to 4000. cut loses 40 bytes of the second description.
  const DamagedCase cases[] = {
      {"count far beyond the block", pseqBlock(0xFFFFFFFFu, {good}), 1, "corrupt tag data",
       nullptr},
      {"manufacturer of type text", pseqBlock(1, {textType}), 0, "illegal manufacturer description",
       "pseq: wrong tag type text in manufacturer description #0"},
      {"model of type XYZ", pseqBlock(2, {good, xyzModel}), 1, "illegal model description",
       "pseq: wrong tag type XYZ  in model description #1"},
      {"walk stops at a bad description", pseqBlock(3, {good, xyzModel, good}), 2,
       "illegal model description", "pseq: wrong tag type XYZ  in model description #1"},
      {"ASCII count past the block", pseqBlock(1, {hugeAscii}), 0, "corrupt tag data", nullptr},
      {"Unicode count past the block", pseqBlock(1, {hugeUnicode}), 0, "corrupt tag data", nullptr},
      {"mluc string past the block", pseqBlock(1, {mlucPast}), 0, "corrupt tag data", nullptr},
      {"block cut inside a description", cut, 1, "corrupt tag data", nullptr},
      {"no description bytes at all", pseqBlock(1, {}), 0, "corrupt tag data", nullptr},
  };
  csICCProfileHeader header;
  // Each damaged block must refuse the lookup without touching manufacturer (still 7) and log
  // exactly one warning with the expected title.
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    csICCpseqTag tag(makeSig("pseq"), static_cast<uint32_t>(c.block.size()), c.block.data());
    icSig manufacturer = 7;
    EXPECT_EQ(tag.getDescription(c.index, &manufacturer, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(manufacturer, 7u);
    EXPECT_EQ(countLog(LOG_WARNING, c.title), 1u) << testsupport::logAsText();
    if (c.text) {
      EXPECT_EQ(countLog(LOG_WARNING, c.title, c.text), 1u) << testsupport::logAsText();
    }

    // Appending to a damaged sequence is refused with a "corrupt tag data" error, and the bytes
    // stay as they were.
    clearLog();
    EXPECT_EQ(tag.appendDescription(header, false, nullptr, nullptr), -1);
    EXPECT_EQ(logLevel(logLastIndex()), LOG_ERROR);
    EXPECT_STREQ(logTitle(logLastIndex()), "corrupt tag data");
    EXPECT_EQ(blockOf(tag), c.block);
  }
}

TEST_F(PseqTag, AppendRefusesWhatWouldBreakTheSequence) {
  csICCProfileHeader header;
  csICCpseqTag tag;
  // A 'text' block is not accepted as a description. A desc block cut to 50 bytes falls short of
  // its own layout. Both are refused with "wrong tag type", and the empty sequence stays
  // unchanged.
  const csICCTag text = tagOf({'t', 'e', 'x', 't', 0, 0, 0, 0, 'A', 0});
  Bytes shortDesc = descBlock("Printer");
  shortDesc.resize(50);
  const csICCTag cutDesc = tagOf(shortDesc);
  EXPECT_EQ(tag.appendDescription(header, false, &text, nullptr), -1);
  EXPECT_EQ(tag.appendDescription(header, false, nullptr, &cutDesc), -1);
  EXPECT_EQ(countLog(LOG_ERROR, "wrong tag type"), 2u);
  EXPECT_EQ(blockOf(tag), pseqBlock(0, {}));

  // A tag built from zero bytes has no header, so the count reads 0, no offset is found and append
  // is refused.
  csICCpseqTag empty(makeSig("pseq"), 0, nullptr);
  EXPECT_EQ(empty.count(), 0u);
  EXPECT_EQ(empty.findDescriptionOffset(0), 0u);
  EXPECT_EQ(empty.appendDescription(header, false, nullptr, nullptr), -1);
}

TEST_F(PseqTag, PsidDescriptionsAreTwoMlucRecords) {
  struct Case {
    const char* first;
    const char* second;
  };
  const Case cases[] = {{"Printer A", "Proof"}, {"abc", ""}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "|" + c.second);
    clearLog();
    csICCpsidTag tag;
    EXPECT_EQ(tag.signature(), makeSig("psid"));
    ASSERT_EQ(tag.setDescriptions(c.first, c.second), 0);
    // UTF-16 byte lengths are rounded up to a multiple of 4. For example, "Printer A" gives 18 and
    // rounds to 20, "abc" gives 8, and "" gives 0.
    const uint32_t a = (2 * std::strlen(c.first) + 3) & ~3u;
    const uint32_t b = (2 * std::strlen(c.second) + 3) & ~3u;
    // 12 header bytes and two 8-byte offset/size pairs make 28. Each record is 16 zero bytes of
    // profile ID plus an mluc of 28 + a bytes: 16 header bytes, one 12-byte record and the padded
    // text. The total is 28 + (a + 44) + (b + 44) = 116 + a + b.
    ASSERT_EQ(tag.size(), 116 + a + b);
    const uint8_t* p = tag.data();
    EXPECT_EQ(readSig(p), makeSig("psid"));
    EXPECT_EQ(readU32(p + 8), 2u);
    EXPECT_EQ(readU32(p + 12), 28u);
    EXPECT_EQ(readU32(p + 16), a + 44);
    EXPECT_EQ(readU32(p + 20), a + 72);
    EXPECT_EQ(readU32(p + 24), b + 44);
    const char* texts[2] = {c.first, c.second};
    const uint32_t starts[2] = {28, a + 72}, sizes[2] = {a + 44, b + 44};
    for (int r = 0; r < 2; ++r) {
      EXPECT_EQ(Bytes(p + starts[r], p + starts[r] + 16), Bytes(16, 0)) << "profile ID";
      // Each record's mluc starts after its 16-byte profile ID and is read from memory limited to
      // the record size minus 16.
      csICCmlucTag mluc(p + starts[r] + 16, sizes[r] - 16);
      ASSERT_EQ(mluc.numberOfRecords(), 1u);
      EXPECT_EQ(mluc.indexOf(csICCmlucTag::code("en"), csICCmlucTag::code("US")), 0u);
      EXPECT_EQ(mluc.nameOffset(0), 28u);
      const std::string expected = texts[r];
      ASSERT_EQ(mluc.nameLength(0), 2 * expected.size());
      for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(readU16(mluc.nameData(0) + 2 * k), static_cast<uint8_t>(expected[k]));
    }
    EXPECT_EQ(logCount(), 0u);
  }

  csICCpsidTag tag;
  // A null first text is refused with a fatal "null pointer" log.
  EXPECT_EQ(tag.setDescriptions(nullptr, "x"), -1);
  EXPECT_EQ(countLog(LOG_FATAL, "null pointer"), 1u);
  csICCpsidTag empty(makeSig("psid"), 0, nullptr);
  // A tag built from zero bytes refuses to set texts and stays empty.
  EXPECT_EQ(empty.setDescriptions("a", "b"), -1);
  EXPECT_EQ(empty.size(), 0u);
}

}  // namespace

namespace {

// Valid blocks with random bytes overwritten (counts, lengths, offsets and
// types among them) and random cuts: every reader and editor stays inside the
// block (the sanitizer build checks the reads) and answers or refuses.
TEST_F(PseqTag, RandomlyDamagedBlocksStayInsideTheirBytes) {
  // The three descriptions mix desc and mluc blocks, so damage can hit either parser.
  const Bytes good = pseqBlock(3, {description(makeSig("QVRN"), makeSig("PR07"), 5,
                                               descBlock("Quorvane", "Qv"), mlucBlock("Press")),
                                   description(0, 0, 0, mlucBlock("A"), descBlock("B")),
                                   description(1, 2, 3, descBlock(""), mlucBlock("Last one"))});
  uint32_t state = 2024;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    // The low bits are dropped before use.
    return state >> 8;
  };
  csICCProfileHeader header;
  int answered = 0;
  for (int n = 0; n < 2000; ++n) {
    Bytes block = good;
    // One to four bytes are overwritten. Half get 0xFF, a large value for counts and lengths; the
    // rest get a random byte.
    const int flips = 1 + next() % 4;
    for (int f = 0; f < flips; ++f) {
      const size_t at = next() % block.size();
      block[at] = (next() & 1) ? 0xFF : static_cast<uint8_t>(next());
    }
    // One time in three the block is also cut to a random length from 1 up to its size.
    if (next() % 3 == 0) block.resize(next() % block.size() + 1);
    clearLog();
    csICCpseqTag tag(makeSig("pseq"), static_cast<uint32_t>(block.size()), block.data());
    // At most five indices are tried, so a damaged count near 2^32 does not make the loop long.
    const uint32_t limit = tag.count() < 5 ? tag.count() : 5;
    for (uint32_t k = 0; k < limit; ++k) {
      tag.findDescriptionOffset(k);
      uint64_t attributes = 0;
      if (tag.getDescription(k, nullptr, nullptr, &attributes, nullptr) == 0) ++answered;
    }
    // An index far past any count must be answered without reading outside the block.
    tag.getDescription(0xFFFFFFF0u, nullptr, nullptr, nullptr, nullptr);
    tag.appendDescription(header, false, nullptr, nullptr);

    // The same damage applied to the embedded mluc block alone.
    const size_t mlucAt = 12 + 20 + descBlock("Quorvane", "Qv").size();
    if (block.size() > mlucAt) {
      const Bytes mlucBytes(block.begin() + mlucAt, block.end());
      const uint32_t available = static_cast<uint32_t>(mlucBytes.size());
      csICCmlucTag checked(mlucBytes.data(), available);
      csICCmlucTag made(makeSig("desc"), available, mlucBytes.data());
      const uint32_t records = made.numberOfRecords() < 8 ? made.numberOfRecords() : 8;
      for (uint32_t i = 0; i < records; ++i) {
        const uint8_t* text = made.nameData(i);
        if (text && made.nameLength(i) > 0) {
          // Reading each name's last byte touches the very end of the range that nameData and
          // nameLength report.
          volatile uint8_t last = text[made.nameLength(i) - 1];
          (void)last;
        }
      }
      made.indexOf(csICCmlucTag::code("en"), csICCmlucTag::code("US"));
      const Bytes units = {0, 'x', 0, 'y'};
      // A record is added and removed again, and then the first record is removed, so the editors
      // run on damaged records too.
      if (made.addRecord(csICCmlucTag::code("zz"), csICCmlucTag::code("ZZ"), 4, units.data()) == 0)
        made.removeRecord(made.numberOfRecords() - 1);
      if (made.numberOfRecords() > 0) made.removeRecord(0);
    }
  }
  clearLog();
  // At least one damaged block still answered a lookup, so the success path was reached.
  EXPECT_GT(answered, 0);
}

}  // namespace
