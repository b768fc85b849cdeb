/*
 * Tests the big-endian ICC number codecs: fixed-point writers that round, saturate and write NaN
 * as zero, their readers, plain integers at unaligned offsets, compound records built from them,
 * four-character signatures, and two small helpers. Most cases write through the codec into a
 * zeroed or patterned buffer and compare raw bytes, so both the value and the byte order are
 * checked.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "csICCCodec.h"

namespace {

using Bytes4 = std::array<uint8_t, 4>;

// Returns the four bytes writeS15Fixed16 produces, so a case compares whole arrays in one check.
Bytes4 s15(float x) {
  Bytes4 b{};
  writeS15Fixed16(b.data(), x);
  return b;
}

TEST(Codec, S15Fixed16WriteSaturatesAndRounds) {
  struct Case {
    float in;
    Bytes4 out;
  } cases[] = {
      {1.0f, {0x00, 0x01, 0x00, 0x00}},      {-1.0f, {0xFF, 0xFF, 0x00, 0x00}},
      {0.0f, {0x00, 0x00, 0x00, 0x00}},      {40000.0f, {0x7F, 0xFF, 0xFF, 0xFF}},
      {32768.0f, {0x7F, 0xFF, 0xFF, 0xFF}},  {-40000.0f, {0x80, 0x00, 0x00, 0x00}},
      {-32768.0f, {0x80, 0x00, 0x00, 0x00}}, {0.96420288f, {0x00, 0x00, 0xF6, 0xD6}},
      {-0.5f, {0xFF, 0xFF, 0x80, 0x00}},     {32767.99999f, {0x7F, 0xFF, 0xFF, 0xFF}},
  };
  // Inputs at or above 32768 clamp to the largest code and at or below -32768 to the smallest;
  // 32767.99999f is already 32768 as a float, and 0.96420288 times 65536 falls just below 63190
  // (0xF6D6) and rounds up to it.
  for (const Case& c : cases) EXPECT_EQ(s15(c.in), c.out) << "input " << c.in;
}

TEST(Codec, S15Fixed16ReadIsTwosComplement) {
  struct Case {
    Bytes4 in;
    float value;
    int32_t raw;
  } cases[] = {
      {{0x80, 0x00, 0x00, 0x00}, -32768.0f, int32_t(0x80000001u)},
      {{0xFF, 0xFF, 0x00, 0x00}, -1.0f, -65536},
      {{0x00, 0x01, 0x00, 0x00}, 1.0f, 65536},
      {{0xFF, 0xFF, 0x80, 0x00}, -0.5f, -32768},
      {{0x7F, 0xFF, 0xFF, 0xFF}, 32767.99998474f, 0x7FFFFFFF},
      {{0x80, 0x00, 0x00, 0x01}, -32767.99998474f, int32_t(0x80000001u)},
  };
  // For FF FF 80 00 the signed 32-bit value is -32768, and dividing by 65536 gives -0.5.
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(readS15Fixed16(c.in.data()), c.value);
    EXPECT_EQ(readS15Fixed16Raw(c.in.data()), c.raw);
  }
}

// Quarter steps from -50 to 50 are exact in both float and 16.16 fixed point, so each must read
// back unchanged.
TEST(Codec, S15Fixed16RoundTripsEveryHalfStep) {
  for (int i = -200; i <= 200; ++i) {
    float x = i * 0.25f;
    Bytes4 b = s15(x);
    EXPECT_FLOAT_EQ(readS15Fixed16(b.data()), x);
  }
}

TEST(Codec, U16Fixed16AndU8Fixed8Saturate) {
  struct Case {
    float in;
    Bytes4 out;
  } u16[] = {
      {-0.5f, {0, 0, 0, 0}},
      {70000.0f, {0xFF, 0xFF, 0xFF, 0xFF}},
      {65536.0f, {0xFF, 0xFF, 0xFF, 0xFF}},
      {65535.99999f, {0xFF, 0xFF, 0xFF, 0xFF}},
      {1.5f, {0x00, 0x01, 0x80, 0x00}},
  };
  // Negative input clamps to 0 and 65536 or more to all ones; 65535.99999f rounds to 65536 as a
  // float and so saturates.
  for (const Case& c : u16) {
    Bytes4 b{};
    writeU16Fixed16(b.data(), c.in);
    EXPECT_EQ(b, c.out) << "input " << c.in;
  }
  Bytes4 b{};
  writeU16Fixed16(b.data(), 2.25f);
  EXPECT_FLOAT_EQ(readU16Fixed16(b.data()), 2.25f);

  struct Case8 {
    float in;
    uint8_t hi, lo;
  } u8[] = {{2.2f, 0x02, 0x33},     {300.0f, 0xFF, 0xFF}, {256.0f, 0xFF, 0xFF},
            {255.999f, 0xFF, 0xFF}, {-1.0f, 0x00, 0x00},  {1.0f, 0x01, 0x00}};
  // 2.2 times 256 is 563.2, giving 0x0233; starting from 0xAA shows that both bytes are written.
  for (const Case8& c : u8) {
    uint8_t out[2] = {0xAA, 0xAA};
    writeU8Fixed8(out, c.in);
    EXPECT_EQ(out[0], c.hi) << "input " << c.in;
    EXPECT_EQ(out[1], c.lo) << "input " << c.in;
  }
  uint8_t g[2] = {0x01, 0x80};
  EXPECT_FLOAT_EQ(readU8Fixed8(g), 1.5f);
}

TEST(Codec, IntegersAreBigEndianAtAnyOffset) {
  uint8_t buf[16] = {};
  // The second value becomes the high 32 bits and the first the low 32 bits, as the expected bytes
  // show; offset 1 checks unaligned positions.
  writeU64(buf + 1, 0x89ABCDEFu, 0x01234567u);
  const uint8_t expect[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(0, std::memcmp(buf + 1, expect, 8));
  EXPECT_EQ(readU64(buf + 1), 0x0123456789ABCDEFull);
  EXPECT_EQ(readU32(buf + 1), 0x01234567u);
  EXPECT_EQ(readU16(buf + 3), 0x4567);
  writeU16(buf, 0x12345);  // only the low 16 bits
  EXPECT_EQ(buf[0], 0x23);
  EXPECT_EQ(buf[1], 0x45);
  // Only the low byte of 0x1FF is kept.
  writeU8(buf, 0x1FF);
  EXPECT_EQ(readU8(buf), 0xFF);
}

TEST(Codec, CompoundNumbers) {
  uint8_t buf[12];
  // Each of the six fields is written as a big-endian 16-bit value, twelve bytes in all, so the
  // first field's high byte comes first.
  writeDateTime(buf, 2026, 12, 31, 23, 59, 58);
  uint16_t v[6];
  readDateTime(buf, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  EXPECT_EQ(std::vector<uint16_t>(v, v + 6), (std::vector<uint16_t>{2026, 12, 31, 23, 59, 58}));
  EXPECT_EQ(buf[0], 0x07);
  EXPECT_EQ(buf[1], 0xEA);

  // The raw arguments are s15Fixed16 codes, so 65536 reads back as 1.0 and 63190 as 63190 / 65536.
  writeXYZNumberRaw(buf, 63190, 65536, 54061);
  float x, y, z;
  readXYZNumber(buf, &x, &y, &z);
  EXPECT_FLOAT_EQ(x, 0.964202880859375f);
  EXPECT_FLOAT_EQ(y, 1.0f);
  EXPECT_FLOAT_EQ(z, 0.8249053955078125f);

  uint8_t r[8];
  std::memset(r, 0x55, sizeof r);
  // The record is a 16-bit code, two zero bytes, then an s15Fixed16; the 0x55 fill shows that the
  // padding is written as zeros.
  writeResponse16(r, 0x1234, -1.0f);
  const uint8_t expect[8] = {0x12, 0x34, 0, 0, 0xFF, 0xFF, 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(r, expect, 8));
  uint16_t dev;
  int32_t raw;
  readResponse16Raw(r, &dev, &raw);
  EXPECT_EQ(dev, 0x1234);
  EXPECT_EQ(raw, -65536);
}

TEST(Codec, NotANumberIsWrittenAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Pre-filling with 0xAA would expose a NaN that wrote nothing; infinities saturate like any
  // other out-of-range value.
  uint8_t b[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  writeS15Fixed16(b, nan);
  EXPECT_EQ(readU32(b), 0u);
  std::memset(b, 0xAA, 4);
  writeU16Fixed16(b, nan);
  EXPECT_EQ(readU32(b), 0u);
  std::memset(b, 0xAA, 4);
  writeU8Fixed8(b, nan);
  EXPECT_EQ(readU16(b), 0);
  writeS15Fixed16(b, std::numeric_limits<float>::infinity());
  EXPECT_EQ(readU32(b), 0x7FFFFFFFu);
  writeS15Fixed16(b, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(readU32(b), 0x80000000u);
}

TEST(Codec, SignaturesKeepFileOrder) {
  const uint8_t file[4] = {'p', 'r', 't', 'r'};
  // The bytes as they appear in a file must equal makeSig of the same text, and SigText turns a
  // signature back into printable text.
  EXPECT_EQ(readSig(file), makeSig("prtr"));
  EXPECT_STREQ(SigText(makeSig("RGB ")).text, "RGB ");
  uint8_t out[4];
  writeSig(out, makeSig("acsp"));
  EXPECT_EQ(0, std::memcmp(out, "acsp", 4));
}

TEST(Codec, SwapAndRound) {
  uint8_t v[4] = {0x12, 0x34, 0xAB, 0xCD};
  // Swaps each of the two 16-bit values in place, so bytes 0 and 1, and bytes 2 and 3, trade
  // places.
  swapBytes16(v, 2);
  EXPECT_EQ(v[0], 0x34);
  EXPECT_EQ(v[3], 0xAB);
  // Rounds up to a multiple of four, leaving 0, 4 and 8 unchanged.
  const int in[] = {0, 1, 4, 5, 7, 8};
  const int out[] = {0, 4, 4, 8, 8, 8};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(roundUp4(in[i]), out[i]);
}

}  // namespace
