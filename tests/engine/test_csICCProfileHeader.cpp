/*
 * Checks the 128-byte profile header wrapper: the bytes a default-constructed header holds, the
 * big-endian layout of each setter's value at its fixed offset, and which single changes make
 * isValid fail at levels 0 to 3. The helpers build one header that passes every level. They then
 * derive variants that differ from it by one raw byte, by copying the header to memory, patching
 * it and reading it back, so each validity case isolates a single field.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "csICCProfileHeader.h"

namespace {

// A version 2 printer header with PCS Lab that passes every level.
csICCProfileHeader printerHeader() {
  // Only size, device class, colour space and PCS are set; every other byte keeps the
  // constructor's defaults, including the version.
  csICCProfileHeader h;
  h.setSize(1000);
  h.setDeviceClass(makeSig("prtr"));
  h.setColorSpace(makeSig("CMYK"));
  h.setPcs(makeSig("Lab "));
  return h;
}

// Round-trips through a raw 128-byte buffer so that any byte can be changed, even where no setter
// exists, such as reserved bytes or the profile ID; the input header is left as it was.
csICCProfileHeader withByte(const csICCProfileHeader& h, int offset, uint8_t value) {
  uint8_t raw[128];
  h.copyToMemory(raw);
  raw[offset] = value;
  csICCProfileHeader out;
  out.setFromMemory(raw);
  return out;
}

TEST(ProfileHeader, NewHeaderDefaults) {
  csICCProfileHeader h;
  const uint8_t* b = h.bytes();
  EXPECT_EQ(h.size(), 0u);
  EXPECT_EQ(h.deviceClass(), 0u);
  // A fresh header is not all zero: fixed signatures sit at offsets 4, 36, 40 and 80, and the 12
  // bytes from offset 68 must equal the table below.
  EXPECT_EQ(0, std::memcmp(b + 4, "APPL", 4));
  EXPECT_EQ(0, std::memcmp(b + 8, "\x02\x10\x00\x00", 4));
  EXPECT_EQ(0, std::memcmp(b + 36, "acsp", 4));
  EXPECT_EQ(0, std::memcmp(b + 40, "MSFT", 4));
  EXPECT_EQ(0, std::memcmp(b + 80, "Qvrn", 4));
  const uint8_t d50[12] = {0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D};
  EXPECT_EQ(0, std::memcmp(b + 68, d50, 12));
  // The stored date is not a fixed value, so only loose bounds on the year and month are checked.
  uint16_t year, month, day, hh, mm, ss;
  h.dateTime(&year, &month, &day, &hh, &mm, &ss);
  EXPECT_GE(year, 2024);
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);
  // Everything from offset 84 to the end, where the profile ID starts, is zero.
  for (int i = 84; i < 128; ++i) EXPECT_EQ(b[i], 0) << "offset " << i;
}

TEST(ProfileHeader, VersionCodingAndNames) {
  // Byte 8 holds the major version; byte 9 holds the minor version in its high nibble and the
  // bug-fix level in its low nibble, so the bytes 0x04, 0x20 read back as 4, 2, 0.
  csICCProfileHeader h = withByte(withByte(csICCProfileHeader(), 8, 0x04), 9, 0x20);
  int ma, mi, bf;
  h.version(&ma, &mi, &bf);
  EXPECT_EQ(ma, 4);
  EXPECT_EQ(mi, 2);
  EXPECT_EQ(bf, 0);
  // Each part is written as decimal digits, one per nibble, and values too large for their digits
  // are capped: major 123 becomes 0x99, minor 12 becomes nibble 9, and bug-fix 3 stays 3.
  h.setVersion(123, 12, 3);
  EXPECT_EQ(0, std::memcmp(h.bytes() + 8, "\x99\x93\x00\x00", 4));
  // Major 12 fits in two digits, so byte 8 is 0x12 and majorVersion decodes it back to 12.
  h.setVersion(12, 3, 4);
  EXPECT_EQ(h.bytes()[8], 0x12);
  EXPECT_EQ(h.majorVersion(), 12);

  // The name accessors give the four signature characters as a C string, with any trailing space
  // kept.
  h.setColorSpace(makeSig("CMYK"));
  EXPECT_STREQ(h.colorSpaceName(), "CMYK");
  h.setColorSpace(makeSig("RGB "));
  EXPECT_STREQ(h.colorSpaceName(), "RGB ");
  h.setPcs(makeSig("Lab "));
  EXPECT_STREQ(h.pcsName(), "Lab ");
}

TEST(ProfileHeader, FieldsAreBigEndianAtTheirOffsets) {
  csICCProfileHeader h;
  // Multi-byte fields are stored most significant byte first: the size at 0, flags at 44, the
  // model at 52, the 64-bit attributes at 56 and the intent as a 32-bit word at 64.
  h.setSize(0x01020304);
  h.setFlags(0xA1B2C3D4);
  h.setAttributes(0x1122334455667788ull);
  h.setRenderingIntent(3);
  h.setModel(makeSig("M123"));
  const uint8_t* b = h.bytes();
  EXPECT_EQ(0, std::memcmp(b, "\x01\x02\x03\x04", 4));
  EXPECT_EQ(0, std::memcmp(b + 44, "\xA1\xB2\xC3\xD4", 4));
  EXPECT_EQ(0, std::memcmp(b + 56, "\x11\x22\x33\x44\x55\x66\x77\x88", 8));
  EXPECT_EQ(0, std::memcmp(b + 64, "\x00\x00\x00\x03", 4));
  EXPECT_EQ(0, std::memcmp(b + 52, "M123", 4));
  EXPECT_EQ(h.attributes(), 0x1122334455667788ull);
  uint8_t id[16];
  for (int i = 0; i < 16; ++i) id[i] = uint8_t(i + 1);
  h.setProfileId(id);
  EXPECT_EQ(0, std::memcmp(h.profileId(), id, 16));
  EXPECT_EQ(0, std::memcmp(b + 84, id, 16));

  csICCProfileHeader copy(h);
  EXPECT_EQ(0, std::memcmp(copy.bytes(), b, 128));
  // Self-assignment must leave the 128 bytes unchanged.
  copy = copy;
  EXPECT_EQ(copy.size(), 0x01020304u);
}

TEST(ProfileHeader, ValidityLevels) {
  // Each case differs from this passing header by one change. A case that fails at some level
  // fails at every higher level too, so the expected rows only ever go from true to false.
  const csICCProfileHeader ok = printerHeader();
  csICCProfileHeader v4 = ok;
  v4.setVersion(4, 2, 0);
  csICCProfileHeader intent3 = ok, intent4 = ok, small = ok, xyzPcs = ok, rgbPcs = ok, abst = ok,
                     old = ok;
  intent3.setRenderingIntent(3);
  intent4.setRenderingIntent(4);
  small.setSize(127);
  xyzPcs.setPcs(makeSig("XYZ "));
  rgbPcs.setPcs(makeSig("RGB "));
  abst.setDeviceClass(makeSig("abst"));  // colour space CMYK: not allowed for abst
  old.setVersion(1, 0, 0);
  csICCProfileHeader abstOk = abst;
  abstOk.setColorSpace(makeSig("Lab "));
  csICCProfileHeader linkRgbPcs = rgbPcs;
  linkRgbPcs.setDeviceClass(makeSig("link"));

  struct Case {
    const char* name;
    csICCProfileHeader h;
    // level[i] is the expected result of isValid(i).
    bool level[4];
  } cases[] = {
      {"v2 printer", ok, {true, true, true, true}},
      {"v4 printer", v4, {true, true, true, true}},
      {"size 127", small, {false, false, false, false}},
      {"psca", withByte(ok, 36, 'p'), {false, false, false, false}},
      {"intent 3", intent3, {true, true, true, true}},
      {"intent 4", intent4, {true, false, false, false}},
      {"XYZ PCS", xyzPcs, {true, true, true, true}},
      {"RGB PCS printer", rgbPcs, {true, false, false, false}},
      {"RGB PCS link (unchecked)", linkRgbPcs, {true, true, true, true}},
      {"abstract CMYK", abst, {true, false, false, false}},
      {"abstract Lab", abstOk, {true, true, true, true}},
      {"version 1", old, {true, false, false, false}},
      {"reserved byte 10", withByte(ok, 10, 1), {true, true, false, false}},
      {"reserved byte 11", withByte(ok, 11, 1), {true, true, false, false}},
      {"flags upper half", withByte(ok, 45, 1), {true, true, true, false}},
      {"flags lower half", withByte(ok, 47, 1), {true, true, true, true}},
      {"attributes upper", withByte(ok, 59, 1), {true, true, true, false}},
      {"attributes lower", withByte(ok, 60, 1), {true, true, true, true}},
      {"v2 id byte", withByte(ok, 90, 1), {true, true, true, false}},
      {"v4 id byte", withByte(v4, 90, 1), {true, true, true, true}},
      {"v4 reserved tail", withByte(v4, 127, 1), {true, true, true, false}},
      {"v2 reserved tail", withByte(ok, 100, 1), {true, true, true, false}},
      {"version 3", withByte(ok, 8, 3), {true, true, true, false}},
  };
  // Across the cases, level 0 rejects only a size below 128 and a wrong signature at 36. Level 1
  // adds intent above 3, a non-Lab/XYZ PCS for a printer, a wrong colour space for an abstract
  // class, and version 1. Level 2 adds nonzero reserved bytes 10 and 11. Level 3 adds the upper
  // halves of flags and attributes, ID bytes in a version 2 header, the reserved tail and version
  // 3.
  for (const Case& c : cases)
    for (int level = 0; level < 4; ++level)
      EXPECT_EQ(c.h.isValid(level), c.level[level]) << c.name << " at level " << level;
  // A level above 3 is still answered, and the fully valid header passes it.
  EXPECT_TRUE(ok.isValid(7));
}

}  // namespace
