/*
 * Tests for the text and desc tag classes: building them from strings, reading them from raw
 * blocks through tagFactory and the checking constructor, and copying them. DescLayout and
 * descBlock assemble desc blocks field by field, so a case can set a single count or length wrong
 * and see how the tag responds. Each test starts with an empty log, because several cases assert
 * the exact number, level and text of logged errors. Blocks are handed over as exactly sized heap
 * buffers, so a sanitizer build flags any read past their end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "csICCLog.h"
#include "csICCdescTag.h"
#include "csICCtextTag.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TextTags : public ::testing::Test {
 protected:
  void SetUp() override { clearLog(); }
};

// A desc block laid out field by field. Counts default to the lengths of the
// parts; `cut` shortens the finished block to that many bytes.
struct DescLayout {
  std::string ascii;  // stored as given (add "\0" yourself for the terminator)
  std::vector<uint16_t> unicode;
  std::string scriptText;
  // A value of -1 takes the length of ascii. Any other value is written as the count even when it
  // disagrees with the bytes, which is how cases fake overlong counts.
  long asciiCount = -1;
  long unicodeCount = -1;
  // Written as a single byte, so values above 255 are truncated. A value of -1 takes the length of
  // scriptText.
  int scriptCount = -1;
  uint32_t language = 0x656E5553;  // "enUS"
  uint16_t scriptCode = 0;
  long cut = -1;
};

// The fixed fields take 90 bytes: 8 of header, three 4-byte words, 2 of ScriptCode code, 1 of
// count and 67 of ScriptCode text. A 6-byte ASCII part with no Unicode therefore gives 96 bytes.
Bytes descBlock(const DescLayout& s) {
  Bytes b(8, 0);
  std::memcpy(b.data(), "desc", 4);
  auto u32 = [&b](uint32_t v) {
    b.resize(b.size() + 4);
    writeU32(b.data() + b.size() - 4, v);
  };
  u32(s.asciiCount >= 0 ? uint32_t(s.asciiCount) : uint32_t(s.ascii.size()));
  b.insert(b.end(), s.ascii.begin(), s.ascii.end());
  u32(s.language);
  u32(s.unicodeCount >= 0 ? uint32_t(s.unicodeCount) : uint32_t(s.unicode.size()));
  for (uint16_t u : s.unicode) {
    // Each Unicode unit is stored high byte first.
    b.push_back(uint8_t(u >> 8));
    b.push_back(uint8_t(u));
  }
  b.push_back(uint8_t(s.scriptCode >> 8));
  b.push_back(uint8_t(s.scriptCode));
  b.push_back(uint8_t(s.scriptCount >= 0 ? s.scriptCount : int(s.scriptText.size())));
  // The ScriptCode text always occupies 67 bytes, zero-padded, whatever scriptCount says. Longer
  // text is truncated.
  Bytes text(67, 0);
  std::memcpy(text.data(), s.scriptText.data(), std::min<size_t>(67, s.scriptText.size()));
  b.insert(b.end(), text.begin(), text.end());
  // The cut is applied last, so a block can end inside any field, including its header.
  if (s.cut >= 0) b.resize(size_t(s.cut));
  return b;
}

TEST_F(TextTags, TextTagBuildsAndReadsItsBlock) {
  csICCtextTag empty(makeSig("Dnot"), "");
  // 8 header bytes plus the terminator. Likewise, 14 for Hello is 8 + 5 + 1.
  EXPECT_EQ(empty.size(), 9u);
  EXPECT_STREQ(empty.text(), "");

  csICCtextTag hello("Hello");
  const uint8_t expected[14] = {'t', 'e', 'x', 't', 0, 0, 0, 0, 'H', 'e', 'l', 'l', 'o', 0};
  ASSERT_EQ(hello.size(), 14u);
  EXPECT_EQ(std::memcmp(hello.data(), expected, 14), 0);
  // A tag built without a signature reports 0.
  EXPECT_EQ(hello.signature(), 0u);
  EXPECT_EQ(hello.textLength(), 5u);

  // Setting a text from the tag's own characters.
  EXPECT_EQ(hello.setText(hello.text() + 1), 0);
  EXPECT_STREQ(hello.text(), "ello");

  clearLog();
  // A null text is refused with one logged error, and the current text stays as it was.
  EXPECT_EQ(hello.setText(nullptr), -1);
  ASSERT_EQ(logCount(), 1u);
  EXPECT_STREQ(logTitle(0), "null pointer");
  EXPECT_STREQ(logText(0), "setText(const char*) called with null pointer");
  EXPECT_STREQ(hello.text(), "ello");

  // A null string leaves a new tag without data.
  csICCtextTag none(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.text(), nullptr);
  EXPECT_EQ(none.textLength(), 0u);

  // Assignment takes signature and text; from a tag without data it empties.
  csICCtextTag target(makeSig("Dink"), "old");
  target = empty;
  EXPECT_EQ(target.signature(), makeSig("Dnot"));
  EXPECT_EQ(target.size(), 9u);
  // Assigning from a tag without data drops the size to 0 instead of keeping the 9-byte empty
  // text.
  target = none;
  EXPECT_EQ(target.size(), 0u);
  EXPECT_EQ(target.text(), nullptr);
}

// Text blocks made by tagFactory must give text that stops at the first terminator or at the
// block's end, whichever comes first. A block shorter than its 8-byte header still gives an empty
// string, not null.
TEST_F(TextTags, FactoryTextBlocksNeverReadPastTheirEnd) {
  struct Case {
    const char* name;
    Bytes block;
    const char* text;
  } cases[] = {
      {"terminated", {'t', 'e', 'x', 't', 0, 0, 0, 0, 'a', 'b', 0, 'z'}, "ab"},
      {"no terminator", {'t', 'e', 'x', 't', 0, 0, 0, 0, 'a', 'b', 'c'}, "abc"},
      {"header only", {'t', 'e', 'x', 't', 0, 0, 0, 0}, ""},
      {"shorter than its header", {'t', 'e', 'x', 't', 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly-sized heap copies, so that a sanitizer build sees any overread.
    std::unique_ptr<csICCTag> tag(
        tagFactory(makeSig("Dmed"), uint32_t(c.block.size()), c.block.data()));
    auto* text = dynamic_cast<csICCtextTag*>(tag.get());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->text(), c.text);
    EXPECT_EQ(text->textLength(), std::strlen(c.text));
    // Checks that a second text() call returns the same string as the first.
    EXPECT_STREQ(text->text(), c.text) << "second call";
  }
}

TEST_F(TextTags, SetDescBuildsAPlainAsciiDescription) {
  csICCdescTag desc(makeSig("desc"), "Printer");
  // 90 fixed bytes plus 8 for Printer with its terminator. asciiCount includes that terminator.
  ASSERT_EQ(desc.size(), 98u);
  EXPECT_EQ(desc.asciiCount(), 8u);
  EXPECT_STREQ(desc.asciiText(), "Printer");
  EXPECT_EQ(desc.unicodeCount(), 0u);
  // Unlike descBlock's default, setDesc leaves the language at 0.
  EXPECT_EQ(desc.unicodeLanguage(), 0u);
  EXPECT_EQ(desc.scriptCodeCount(), 0);
  EXPECT_EQ(desc.scriptCodeCode(), 0);
  ASSERT_NE(desc.scriptCodeText(), nullptr);
  // Offset 20 is 8 header bytes + 4 count bytes + 8 ASCII bytes. From there on, the language,
  // Unicode count, ScriptCode code and count and the 67 text bytes are all zero.
  for (uint32_t i = 20; i < 98; ++i) ASSERT_EQ(desc.data()[i], 0) << i;

  csICCdescTag high("\xC4x\xFF");
  // Three characters plus the terminator: 90 + 4.
  EXPECT_EQ(high.size(), 94u);
  EXPECT_STREQ(high.asciiText(), "Dx\x7F") << "characters cut to 7 bits";

  clearLog();
  // A null description is refused and logged once, and the tag keeps its previous 98 bytes.
  EXPECT_EQ(desc.setDesc(nullptr), -1);
  ASSERT_EQ(logCount(), 1u);
  EXPECT_STREQ(logTitle(0), "null pointer");
  EXPECT_STREQ(logText(0), "setDesc(const char*) called with null pointer");
  EXPECT_EQ(desc.size(), 98u);

  // A tag made from a null string has no data, so every text accessor returns null.
  csICCdescTag none(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.asciiText(), nullptr);
  EXPECT_EQ(none.unicodeText(), nullptr);
  EXPECT_EQ(none.scriptCodeText(), nullptr);
  EXPECT_EQ(none.asciiCount(), 0u);
}

// Each case pairs a block with the length the caller claims. A size of 0 means the block was
// refused with exactly one logged error, after which asciiText is null.
TEST_F(TextTags, CheckingConstructorRefusesInconsistentBlocks) {
  DescLayout plain;
  plain.ascii = std::string("Model\0", 6);
  DescLayout withUnicode = plain;
  withUnicode.unicode = {'M', 0x00E9};
  withUnicode.scriptText = "mac";
  DescLayout script67 = plain;
  script67.scriptCount = 67;
  DescLayout script68 = plain;
  script68.scriptCount = 68;
  DescLayout ascii100 = plain;
  // With 150 bytes available, the ASCII part alone (12 + 100) would fit. The whole layout,
  // however, needs 100 + 90 = 190 bytes, and the expected result is a refusal.
  ascii100.asciiCount = 100;
  DescLayout asciiHuge = plain;
  asciiHuge.asciiCount = 0xFFFFFFFF;
  DescLayout unicodeBig = withUnicode;
  // Two units take 4 bytes, but 40 units claim 80, which runs past the 100-byte block.
  unicodeBig.unicodeCount = 40;
  Bytes mluc = descBlock(plain);
  std::memcpy(mluc.data(), "mluc", 4);

  struct Case {
    const char* name;
    Bytes block;
    long available;  // -1: the block's size
    uint32_t size;   // resulting tag size, 0 when refused
    const char* text;
  } cases[] = {
      {"plain", descBlock(plain), -1, 96, nullptr},
      {"length unknown", descBlock(plain), 0, 96, nullptr},
      {"more available than needed", descBlock(plain), 500, 96, nullptr},
      {"Unicode and ScriptCode", descBlock(withUnicode), -1, 100, nullptr},
      {"ScriptCode count 67", descBlock(script67), -1, 96, nullptr},
      {"ScriptCode count 68", descBlock(script68), -1, 0,
       "Scriptcode count in desc tag 68 is larger than 67"},
      {"ASCII count 100 in 150 bytes", descBlock(ascii100), 150, 0,
       "ASCII count in desc tag 100 is larger than tag buffer"},
      {"ASCII count 2^32-1", descBlock(asciiHuge), 150, 0,
       "ASCII count in desc tag 4294967295 is larger than tag buffer"},
      {"Unicode count past the buffer", descBlock(unicodeBig), -1, 0,
       "Unicode count in desc tag 40 is larger than tag buffer"},
      {"mluc block", mluc, -1, 0, "tag type is not 'desc' but'mluc'"},
      {"2 bytes", descBlock(plain), 2, 0, nullptr},
      {"8 bytes", descBlock(plain), 8, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    // The available length is what the caller knows; copy exactly that much
    // so that a sanitizer build catches reads beyond it.
    const uint32_t avail = c.available < 0 ? uint32_t(c.block.size()) : uint32_t(c.available);
    Bytes buffer(c.block);
    if (avail) buffer.resize(avail);
    csICCdescTag desc(buffer.data(), avail);
    EXPECT_EQ(desc.size(), c.size);
    if (c.size) {
      EXPECT_EQ(logCount(), 0u) << logText(0);
      // An accepted tag holds exactly the first size bytes of the block, even when more were
      // available.
      EXPECT_EQ(std::memcmp(desc.data(), c.block.data(), c.size), 0);
    } else {
      ASSERT_EQ(logCount(), 1u);
      EXPECT_EQ(logLevel(0), LOG_ERROR);
      if (c.text) {
        EXPECT_STREQ(logText(0), c.text);
      }
      EXPECT_EQ(desc.asciiText(), nullptr);
    }
  }
}

// tagFactory still yields a desc tag for inconsistent blocks. For the field that would run past
// the block, each accessor must fall back to 0, an empty string or a non-null pointer, while
// fields before it keep their values.
TEST_F(TextTags, DescAccessorsStayInsideFactoryBlocks) {
  DescLayout full;
  full.ascii = std::string("ab\0", 3);
  full.unicode = {0x0041, 0x00E9};
  full.scriptText = "mac";
  full.scriptCode = 2;
  // 90 fixed bytes, 3 of ASCII and 4 for two Unicode units: 97.
  const size_t fullSize = 90 + 3 + 4;

  // Copies the complete layout and applies one change, so each case differs from "complete" in a
  // single field.
  auto with = [&full](auto change) {
    DescLayout s = full;
    change(s);
    return s;
  };
  struct Case {
    const char* name;
    DescLayout layout;
    uint32_t ascii;
    const char* asciiText;
    uint32_t unicode;
    uint32_t language;
    uint16_t scriptCode;
    uint8_t scriptCount;
  } cases[] = {
      {"complete", full, 3, "ab", 2, 0x656E5553, 2, 3},
      {"ASCII count past the end", with([](DescLayout& s) { s.asciiCount = 1000; }), 0, "", 0, 0, 0,
       0},
      {"ASCII count near 2^32", with([](DescLayout& s) { s.asciiCount = 0xFFFFFFF8; }), 0, "", 0, 0,
       0, 0},
      {"ASCII without terminator", with([](DescLayout& s) { s.ascii = "xyz"; }), 3, "xyz", 2,
       0x656E5553, 2, 3},
      {"Unicode count past the end", with([](DescLayout& s) { s.unicodeCount = 60; }), 3, "ab", 0,
       0x656E5553, 0, 0},
      {"Unicode count doubling past 2^32", with([](DescLayout& s) { s.unicodeCount = 0x80000000; }),
       3, "ab", 0, 0x656E5553, 0, 0},
      {"ScriptCode count above 67 in a padded block",
       with([](DescLayout& s) { s.scriptCount = 70; }), 3, "ab", 2, 0x656E5553, 2, 0},
      {"ScriptCode text cut short", with([&](DescLayout& s) { s.cut = long(fullSize - 66); }), 3,
       "ab", 2, 0x656E5553, 2, 0},
      {"no ScriptCode part", with([&](DescLayout& s) { s.cut = long(fullSize - 70); }), 3, "ab", 2,
       0x656E5553, 0, 0},
      {"ends inside the Unicode count", with([](DescLayout& s) { s.cut = 20; }), 3, "ab", 0,
       0x656E5553, 0, 0},
      {"ends inside the ASCII count", with([](DescLayout& s) { s.cut = 10; }), 0, "", 0, 0, 0, 0},
  };
  // Worked cuts on the 97-byte block: fullSize - 66 leaves 1 of the 67 ScriptCode text bytes, and
  // fullSize - 70 ends right after the Unicode text. A cut at 20 ends one byte into the Unicode
  // count (8 + 4 + 3 + 4 = 19), and 10 ends two bytes into the ASCII count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block = descBlock(c.layout);
    // Only the padded case gets 8 trailing zero bytes. Its 70 ScriptCode bytes would then fit (30
    // + 70 ≤ 105), so the expected count of 0 comes from exceeding 67 alone.
    if (std::string(c.name).find("padded") != std::string::npos) block.resize(block.size() + 8);
    std::unique_ptr<csICCTag> tag(
        tagFactory(makeSig("dmdd"), uint32_t(block.size()), block.data()));
    auto* desc = dynamic_cast<csICCdescTag*>(tag.get());
    ASSERT_NE(desc, nullptr);
    // Counts near 2^32, such as 0xFFFFFFF8 ASCII bytes or 0x80000000 Unicode units doubled to 2^32
    // bytes, are expected to give empty fields rather than wrapping to a small offset.
    EXPECT_EQ(desc->asciiCount(), c.ascii);
    ASSERT_NE(desc->asciiText(), nullptr);
    EXPECT_STREQ(desc->asciiText(), c.asciiText);
    EXPECT_EQ(desc->unicodeCount(), c.unicode);
    EXPECT_EQ(desc->unicodeLanguage(), c.language);
    const uint8_t* units = desc->unicodeText();
    ASSERT_NE(units, nullptr);
    // Only as many units as the reported count are compared, so a refused Unicode part checks
    // nothing here.
    for (uint32_t i = 0; i < desc->unicodeCount(); ++i)
      EXPECT_EQ(readU16(units + 2 * i), c.layout.unicode[i]);
    EXPECT_EQ(desc->scriptCodeCode(), c.scriptCode);
    EXPECT_EQ(desc->scriptCodeCount(), c.scriptCount);
    ASSERT_NE(desc->scriptCodeText(), nullptr);
    if (c.scriptCount) {
      EXPECT_EQ(std::memcmp(desc->scriptCodeText(), "mac", 3), 0);
    }
  }
}

// Copy construction and assignment must both carry the ASCII text. The assigned tag's text pointer
// must differ from the original's, so the two share no storage.
TEST_F(TextTags, DescCopiesAreIndependent) {
  DescLayout s;
  s.ascii = "abc";  // no terminator: served from a copy
  Bytes block = descBlock(s);
  csICCdescTag original(makeSig("desc"), uint32_t(block.size()), block.data());
  csICCdescTag copy(original);
  EXPECT_STREQ(copy.asciiText(), "abc");
  csICCdescTag assigned("other");
  assigned = original;
  EXPECT_STREQ(assigned.asciiText(), "abc");
  EXPECT_EQ(assigned.signature(), makeSig("desc"));
  EXPECT_NE(assigned.asciiText(), original.asciiText());
}

}  // namespace
