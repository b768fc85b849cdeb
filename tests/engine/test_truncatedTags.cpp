/*
 * Builds valid text, description, XYZ and curve blocks and hands each prefix of them to
 * tagFactory. Description blocks with randomised counts take the same path. Each check holds the
 * accessors' counts, lengths and status to the bytes actually given. make copies every prefix into
 * a vector of exactly that length, and touchDesc reads each byte the description claims to hold.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "csICCLog.h"
#include "csICCXYZTag.h"
#include "csICCcurvTag.h"
#include "csICCdescTag.h"
#include "csICCtextTag.h"

// Every prefix of a valid block, and blocks with random counts, go through the
// tag factory and every accessor. The checks are on what the accessors may
// claim; a sanitizer build also catches any read outside the blocks (each is
// an exactly-sized heap copy).

namespace {

using Bytes = std::vector<uint8_t>;

// Reads everything a description offers, within the counts it reports.
size_t touchDesc(const csICCdescTag& d) {
  size_t sum = std::strlen(d.asciiText()) + d.unicodeLanguage() + d.scriptCodeCode();
  // The ASCII text plus the 12-byte header (type, reserved, count) must fit in the block. The max
  // makes blocks under 12 bytes allow an empty text only.
  EXPECT_LE(std::strlen(d.asciiText()) + 12, std::max<size_t>(d.size(), 12));
  const uint8_t* u = d.unicodeText();
  // Each Unicode unit takes two bytes.
  for (uint32_t i = 0; i < 2 * d.unicodeCount(); ++i) sum += u[i];
  const uint8_t* s = d.scriptCodeText();
  // The ScriptCode field holds at most 67 bytes.
  EXPECT_LE(d.scriptCodeCount(), 67);
  for (unsigned i = 0; i < d.scriptCodeCount(); ++i) sum += s[i];
  return sum;
}

// "Proof paper" as ASCII, 3 Unicode units and 5 ScriptCode bytes: 108 bytes.
Bytes fullDesc() {
  const uint32_t n = 12;
  // The 108 bytes are 12 of header, n = 12 for "Proof paper" with its zero, 4 of language, 4 of
  // count, 6 of units, 2 of code, 1 of count and 67 fixed ScriptCode bytes.
  Bytes b(90 + n + 6, 0);
  std::memcpy(b.data(), "desc", 4);
  writeU32(b.data() + 8, n);
  std::memcpy(b.data() + 12, "Proof paper", n);
  writeU32(b.data() + 16 + n, 3);
  const uint8_t units[6] = {0, 'P', 0, 'p', 0, '!'};
  std::memcpy(b.data() + 20 + n, units, 6);
  // The ScriptCode count sits at byte 40, and its text starts at byte 41.
  b[20 + n + 6 + 2] = 5;
  std::memcpy(b.data() + 23 + n + 6, "Proof", 5);
  return b;
}

// The count is set apart from the words given. Count 1 with one word is the single-value form, and
// 5 words make a table.
Bytes curv(uint32_t count, std::vector<uint16_t> words) {
  Bytes b(12 + 2 * words.size(), 0);
  std::memcpy(b.data(), "curv", 4);
  writeU32(b.data() + 8, count);
  for (size_t i = 0; i < words.size(); ++i) writeU16(b.data() + 12 + 2 * i, words[i]);
  return b;
}

// The tag's class comes from the type bytes at the start of the block, as the casts below expect.
// The block is freed when make returns, so later reads use only what the tag kept.
std::unique_ptr<csICCTag> make(const Bytes& full, size_t len) {
  Bytes block(full.begin(), full.begin() + len);
  return std::unique_ptr<csICCTag>(tagFactory(makeSig("test"), uint32_t(len), block.data()));
}

TEST(TruncatedTags, EveryPrefixOfAValidBlockIsReadSafely) {
  clearLog();
  csICCtextTag text("Coated stock");
  const Bytes textBlock(text.data(), text.data() + text.size());
  const Bytes descBlock = fullDesc();
  Bytes xyzBlock(32, 0);
  std::memcpy(xyzBlock.data(), "XYZ ", 4);
  writeXYZNumber(xyzBlock.data() + 8, 0.9642f, 1.0f, 0.8249f);
  writeXYZNumber(xyzBlock.data() + 20, 0.1f, 0.2f, 0.3f);
  const Bytes table = curv(5, {0, 1000, 9000, 30000, 65535});
  const Bytes gamma = curv(1, {0x01CD});

  for (size_t len = 4; len <= textBlock.size(); ++len) {
    auto tag = make(textBlock, len);
    auto* t = dynamic_cast<csICCtextTag*>(tag.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::strlen(t->text()), t->textLength());
    // A text can be no longer than the bytes after the 8-byte header.
    EXPECT_LE(t->textLength(), len > 8 ? len - 8 : 0);
  }
  for (size_t len = 4; len <= descBlock.size(); ++len) {
    SCOPED_TRACE(len);
    auto tag = make(descBlock, len);
    auto* d = dynamic_cast<csICCdescTag*>(tag.get());
    ASSERT_NE(d, nullptr);
    touchDesc(*d);
    // Each field appears only once it is complete: ASCII at 12 + 12 = 24 bytes, and Unicode at 24
    // + 4 + 4 + 6 = 38. ScriptCode needs 38 + 2 + 1 + 5 = 46.
    EXPECT_EQ(d->asciiCount(), len >= 24 ? 12u : 0u);
    EXPECT_EQ(d->unicodeCount(), len >= 38 ? 3u : 0u);
    EXPECT_EQ(d->scriptCodeCount(), len >= 38 + 3 + 5 ? 5 : 0);
    // The checking constructor accepts only the whole block.
    Bytes exact(descBlock.begin(), descBlock.begin() + len);
    clearLog();
    csICCdescTag checked(exact.data(), uint32_t(len));
    // A size of 0 means the checking constructor refused the block.
    EXPECT_EQ(checked.size(), len == descBlock.size() ? len : 0u);
  }
  for (size_t len = 4; len <= xyzBlock.size(); ++len) {
    auto tag = make(xyzBlock, len);
    auto* x = dynamic_cast<csICCXYZTag*>(tag.get());
    ASSERT_NE(x, nullptr);
    // After the 8-byte header each triple takes 12 bytes, so 31 bytes hold 1 triple and 32 hold 2.
    const uint32_t n = len < 8 ? 0 : uint32_t(len - 8) / 12;
    EXPECT_EQ(x->numberOfXYZ(), n);
    csVector3 v{0, 0, 0};
    EXPECT_EQ(x->getXYZ(v, 0), n >= 1 ? 0 : -1);
    // setZ on index 1 needs a second triple, and -1 marks a refused call.
    EXPECT_EQ(x->setZ(1.0f, 1), n >= 2 ? 0 : -1);
  }
  for (const Bytes* c : {&table, &gamma}) {
    for (size_t len = 4; len <= c->size(); ++len) {
      auto tag = make(*c, len);
      auto* k = dynamic_cast<csICCcurvTag*>(tag.get());
      ASSERT_NE(k, nullptr);
      // A curve counts as valid only at full length. Both evaluations must then refuse with -1
      // rather than read a partial table.
      EXPECT_EQ(k->isValid(), len == c->size()) << len;
      double x = 1000, y = -1;
      uint16_t a = 1000, b = 0;
      EXPECT_EQ(k->evaluate(&x, &y, 1), k->isValid() ? 0 : -1);
      EXPECT_EQ(k->evaluateInverse(&a, &b, 1), k->isValid() ? 0 : -1);
    }
  }
  clearLog();
}

TEST(TruncatedTags, RandomCountsInDescriptionsStayInsideTheBlock) {
  // A fixed seed makes any failing round repeat.
  std::mt19937 rng(20261212);
  const Bytes base = fullDesc();
  for (int round = 0; round < 3000; ++round) {
    clearLog();
    Bytes b = base;
    // Lengths run from 4 to 23 bytes past the valid block, and bytes past it are random.
    b.resize(4 + rng() % (base.size() + 20));
    if (b.size() > base.size())
      for (size_t i = base.size(); i < b.size(); ++i) b[i] = uint8_t(rng());
    // Overwrite the counts with small, near-size or huge values.
    auto count = [&rng, &b]() -> uint32_t {
      switch (rng() % 3) {
        case 0:
          return rng() % 64;
        case 1:
          // Counts just under the block size probe the end checks.
          return uint32_t(b.size()) - rng() % 16;
        default:
          return rng();
      }
    };
    if (b.size() >= 12) writeU32(b.data() + 8, count());
    const uint32_t n = b.size() >= 12 ? readU32(b.data() + 8) : 0;
    // The Unicode count is written only when its position at 16 + n lies inside the block.
    if (b.size() >= 20 && n < b.size() - 20) writeU32(b.data() + 16 + n, count() / 2);
    auto tag = make(b, b.size());
    auto* d = dynamic_cast<csICCdescTag*>(tag.get());
    ASSERT_NE(d, nullptr);
    touchDesc(*d);
    csICCdescTag checked(b.data(), uint32_t(b.size()));
    // A block the checking constructor accepts must fit within the bytes given, and all of it must
    // be readable.
    if (checked.size()) {
      EXPECT_LE(checked.size(), b.size());
      touchDesc(checked);
    }
  }
  clearLog();
}

}  // namespace
