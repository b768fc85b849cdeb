/*
 * Checks the colour-space lookup table: each of 43 known signatures maps to a fixed index, a
 * channel count and per-channel minimum and maximum values, while unknown signatures give index -1
 * and zero channels. The static lookups by signature and by index must agree with an instance
 * built from the same signature. Reading a range for a channel the space does not have triggers an
 * assertion in debug builds and yields zero otherwise.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "csICCSpace.h"

namespace {

// Copies the four characters into the word in memory order, so the results compare directly with
// what space.signature() returns for the same text.
icSig sig(const char* s) {
  icSig v;
  std::memcpy(&v, s, 4);
  return v;
}

// Expected signature text and channel count for one table entry; kRows must follow the table's own
// order, because the loop also checks index().
struct Row {
  const char* signature;
  int channels;
};

// The 43 known colour spaces, in table order.
const Row kRows[] = {
    {"GRAY", 1},  {"XYZ ", 3},  {"Lab ", 3},  {"Luv ", 3},  {"YCbr", 3},  {"Yxy ", 3},
    {"RGB ", 3},  {"HSV ", 3},  {"HLS ", 3},  {"CMY ", 3},  {"CMYK", 4},  {"1CLR", 1},
    {"2CLR", 2},  {"3CLR", 3},  {"4CLR", 4},  {"5CLR", 5},  {"6CLR", 6},  {"7CLR", 7},
    {"8CLR", 8},  {"9CLR", 9},  {"ACLR", 10}, {"BCLR", 11}, {"CCLR", 12}, {"DCLR", 13},
    {"ECLR", 14}, {"FCLR", 15}, {"GCLR", 16}, {"MCH1", 1},  {"MCH2", 2},  {"MCH3", 3},
    {"MCH4", 4},  {"MCH5", 5},  {"MCH6", 6},  {"MCH7", 7},  {"MCH8", 8},  {"MCH9", 9},
    {"MCHA", 10}, {"MCHB", 11}, {"MCHC", 12}, {"MCHD", 13}, {"MCHE", 14}, {"MCHF", 15},
    {"MCHG", 16},
};

TEST(Space, TableHasTheFortyThreeRowsInOrder) {
  ASSERT_EQ(sizeof kRows / sizeof kRows[0], 43u);
  // Both the local list and the class constant must hold 43 rows before the loop relies on i as a
  // table index.
  ASSERT_EQ(csICCSpace::NUM_SPACES, 43);
  std::set<icSig> seen;
  for (int i = 0; i < 43; ++i) {
    SCOPED_TRACE(kRows[i].signature);
    const csICCSpace space(sig(kRows[i].signature));
    EXPECT_TRUE(space.isKnown());
    EXPECT_EQ(space.index(), i);
    EXPECT_EQ(space.numChannels(), kRows[i].channels);
    EXPECT_EQ(space.signature(), sig(kRows[i].signature));
    EXPECT_EQ(csICCSpace::signatureAt(i), sig(kRows[i].signature));
    EXPECT_EQ(csICCSpace::indexOf(sig(kRows[i].signature)), i);
    EXPECT_EQ(csICCSpace::channelsOf(sig(kRows[i].signature)), kRows[i].channels);
    seen.insert(space.signature());
  }
  // The set proves that the 43 signatures are all distinct.
  EXPECT_EQ(seen.size(), 43u);
  // Indexes outside 0..42 give a zero signature rather than reading past the table.
  EXPECT_EQ(csICCSpace::signatureAt(43), 0u);
  EXPECT_EQ(csICCSpace::signatureAt(-1), 0u);
}

TEST(Space, LabRangesAndChannels) {
  const csICCSpace lab(sig("Lab "));
  EXPECT_EQ(lab.numChannels(), 3);
  // Lab runs from 0 to 100 for L and from -128 to 127 for a and b.
  EXPECT_FLOAT_EQ(lab.minimum(0), 0.0f);
  EXPECT_FLOAT_EQ(lab.minimum(1), -128.0f);
  EXPECT_FLOAT_EQ(lab.minimum(2), -128.0f);
  EXPECT_FLOAT_EQ(lab.maximum(0), 100.0f);
  EXPECT_FLOAT_EQ(lab.maximum(1), 127.0f);
  EXPECT_FLOAT_EQ(lab.maximum(2), 127.0f);
  EXPECT_FLOAT_EQ(lab.minima()[1], -128.0f);
  EXPECT_FLOAT_EQ(lab.maxima()[2], 127.0f);
}

TEST(Space, CmykXyzAndRgbKeepZeroToHundred) {
  // The other spaces, including those with 16 channels, use 0 to 100 on every channel.
  for (const char* s : {"CMYK", "XYZ ", "RGB ", "GCLR", "MCHG"}) {
    SCOPED_TRACE(s);
    const csICCSpace space(sig(s));
    for (int c = 0; c < space.numChannels(); ++c) {
      EXPECT_FLOAT_EQ(space.minimum(c), 0.0f);
      EXPECT_FLOAT_EQ(space.maximum(c), 100.0f);
    }
  }
  EXPECT_EQ(csICCSpace(sig("CMYK")).numChannels(), 4);
  // All 16 slots are set, whatever the channel count.
  const csICCSpace gray(sig("GRAY"));
  // Even for one-channel gray, all MAX_CHANNELS entries hold 0 and 100, so reading minima() or
  // maxima() past numChannels sees defined values.
  for (int c = 0; c < csICCSpace::MAX_CHANNELS; ++c) {
    EXPECT_FLOAT_EQ(gray.minima()[c], 0.0f);
    EXPECT_FLOAT_EQ(gray.maxima()[c], 100.0f);
  }
}

TEST(Space, UnknownSignature) {
  // Lookup is case-sensitive, and the numbered families stop at G, so "lab ", "HCLR" and "MCH0"
  // are all unknown.
  for (const char* s : {"ABCD", "lab ", "HCLR", "MCH0", "\0\0\0\0"}) {
    const csICCSpace space(sig(s));
    EXPECT_FALSE(space.isKnown());
    EXPECT_EQ(space.index(), -1);
    EXPECT_EQ(space.numChannels(), 0);
    EXPECT_EQ(csICCSpace::channelsOf(sig(s)), 0);
  }
  // A default-constructed space is unknown.
  EXPECT_FALSE(csICCSpace().isKnown());
}

#ifdef NDEBUG
// In release builds, a channel outside 0..numChannels-1 reads as 0, and for an unknown space that
// covers every channel.
TEST(Space, ChannelOutOfRangeGivesZeroWithoutAsserts) {
  const csICCSpace lab(sig("Lab "));
  EXPECT_FLOAT_EQ(lab.minimum(3), 0.0f);
  EXPECT_FLOAT_EQ(lab.maximum(3), 0.0f);
  EXPECT_FLOAT_EQ(lab.maximum(-1), 0.0f);
  const csICCSpace unknown(sig("ABCD"));
  EXPECT_FLOAT_EQ(unknown.minimum(0), 0.0f);
}
#else
// In debug builds the same reads abort with the assertion text matched here.
TEST(SpaceDeathTest, ChannelOutOfRangeAsserts) {
  const csICCSpace lab(sig("Lab "));
  EXPECT_DEATH(lab.minimum(3), "channel < numChannels\\(\\)");
  const csICCSpace unknown(sig("ABCD"));
  EXPECT_DEATH(unknown.maximum(0), "channel < numChannels\\(\\)");
}
#endif

}  // namespace
