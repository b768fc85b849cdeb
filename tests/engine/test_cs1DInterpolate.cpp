/*
 * Checks the 1D lookup-table routines: expanding a short table of 16-bit, big-endian or 8-bit
 * entries into a full 65536-cell table, interpolating single points with extrapolation outside the
 * table, inverting a full monotonic table, and handling one- or zero-entry tables and NaN input.
 * The expand helper and the point routines are fed the same small tables, so both paths are held
 * to the same knots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cs1DInterpolate.h"

namespace {

// Takes the table by value so brace lists can be passed directly; the output has one cell per
// 16-bit input code.
std::vector<uint16_t> expand(std::vector<uint16_t> t) {
  std::vector<uint16_t> out(65536);
  expandTable(t.data(), t.size(), out.data());
  return out;
}

TEST(Interpolate1D, ExpansionEdgeCases) {
  std::vector<uint16_t> id = expand({0, 65535});
  std::vector<uint16_t> down = expand({65535, 0});
  // A step of 97 samples 676 points but never lands on 65535, so the last cell is checked
  // separately.
  for (uint32_t i = 0; i < 65536; i += 97) {
    EXPECT_EQ(id[i], i);
    EXPECT_EQ(down[i], 65535 - i);
  }
  EXPECT_EQ(id[65535], 65535);
  EXPECT_EQ(down[65535], 0);

  // Three entries put the knots at 0, 32767.5 and 65535, so cell 32767 lies half a cell before the
  // middle knot and gets 65535 * 32767 / 32767.5 = 65534; cell 32768 is already on the flat top.
  std::vector<uint16_t> knee = expand({0, 65535, 65535});
  EXPECT_EQ(knee[32767], 65534);
  EXPECT_EQ(knee[32768], 65535);
  EXPECT_EQ(knee[0], 0);
}

TEST(Interpolate1D, ThreeEntryFormsAgreeAndExtrapolate) {
  const uint16_t host[3] = {1000, 40000, 50000};
  const uint8_t be[6] = {0x03, 0xE8, 0x9C, 0x40, 0xC3, 0x50};
  const uint8_t bytes[3] = {10, 200, 255};
  // Points below 0 and above 65535 are included, so the host and big-endian forms must also
  // extrapolate alike.
  for (double x : {-6553.5, 0.0, 1.0, 32767.5, 40000.25, 65535.0, 70000.0}) {
    EXPECT_DOUBLE_EQ(interpolate1D(x, host, 3), interpolate1DBE(x, be, 3)) << x;
  }
  const uint16_t ramp[2] = {0, 65535};
  // A 0..65535 ramp is the identity, and extrapolation continues the line: -6553.5 maps to itself
  // instead of clamping to 0.
  EXPECT_DOUBLE_EQ(interpolate1D(-6553.5, ramp, 2), -6553.5);
  EXPECT_DOUBLE_EQ(interpolate1D(65535, ramp, 2), 65535);
  // 8-bit entries are widened by 257, so 255 becomes 65535 and 10 becomes 2570.
  EXPECT_DOUBLE_EQ(interpolate1D8(65535, bytes, 3), 255 * 257.0);
  EXPECT_DOUBLE_EQ(interpolate1D8(0, bytes, 3), 10 * 257.0);

  std::vector<uint16_t> a(65536), b(65536), c(65536);
  // expandTableBE gets a writable copy so the test can confirm afterwards that its input bytes
  // were not swapped in place.
  uint8_t beCopy[6];
  std::copy(be, be + 6, beCopy);
  expandTable(host, 3, a.data());
  expandTableBE(beCopy, 3, b.data());
  EXPECT_EQ(a, b);
  EXPECT_TRUE(std::equal(be, be + 6, beCopy)) << "big-endian table left as it was";
  expandTable8(bytes, 3, c.data());
  EXPECT_EQ(c[0], 2570);
  EXPECT_EQ(c[65535], 65535);
}

TEST(Interpolate1D, InverseOfRisingFallingAndCappedTables) {
  std::vector<uint16_t> e(65536), inv(65536);
  for (uint32_t i = 0; i < 65536; ++i) e[i] = static_cast<uint16_t>(65535 - i);
  invertTable(e.data(), inv.data());
  for (uint32_t k = 0; k < 65536; k += 101) EXPECT_EQ(inv[k], 65535 - k);

  // Rising, topping out at 60000.
  for (uint32_t i = 0; i < 65536; ++i) e[i] = static_cast<uint16_t>(std::min<uint32_t>(i, 60000));
  invertTable(e.data(), inv.data());
  EXPECT_EQ(inv[60000], 60000);
  EXPECT_EQ(inv[59999], 59999);
  for (uint32_t k = 60001; k < 65536; ++k) ASSERT_EQ(inv[k], 65535) << k;

  // Falling, never below 1000: values under 1000 map to the last index.
  for (uint32_t i = 0; i < 65536; ++i)
    e[i] = static_cast<uint16_t>(std::max<int>(1000, 65535 - int(i)));
  invertTable(e.data(), inv.data());
  EXPECT_EQ(inv[0], 65535);
  EXPECT_EQ(inv[1000], 65535);
  EXPECT_EQ(inv[1001], 64534);
  EXPECT_EQ(inv[65535], 0);
}

TEST(Interpolate1D, DegenerateTablesNeverReadPastTheirEntries) {
  // Heap copies of exactly len entries, so a sanitizer build sees overreads.
  std::vector<uint16_t> one = {1234};
  std::vector<uint8_t> oneBE = {0x04, 0xD2};
  std::vector<uint8_t> oneByte = {7};
  // With one entry every x, however far outside, gives that entry; with zero entries the result is
  // 0.
  for (double x : {-100.0, 0.0, 30000.0, 65535.0, 1e9}) {
    EXPECT_EQ(interpolate1D(x, one.data(), 1), 1234) << x;
    EXPECT_EQ(interpolate1DBE(x, oneBE.data(), 1), 1234) << x;
    EXPECT_EQ(interpolate1D8(x, oneByte.data(), 1), 7 * 257) << x;
    EXPECT_EQ(interpolate1D(x, one.data(), 0), 0) << x;
  }
  // Pre-filled with 1 so the zero-length expansion below is seen to write 0 rather than leave
  // cells untouched.
  std::vector<uint16_t> out(65536, 1);
  expandTable(one.data(), 1, out.data());
  EXPECT_EQ(out[0], 1234);
  EXPECT_EQ(out[65535], 1234);
  expandTable8(oneByte.data(), 0, out.data());
  EXPECT_EQ(out[40000], 0);

  // NaN lands in the first cell instead of indexing with garbage.
  const uint16_t ramp[3] = {0, 100, 65535};
  EXPECT_TRUE(std::isnan(interpolate1D(std::nan(""), ramp, 3)));
}

}  // namespace
