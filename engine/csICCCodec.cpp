/*
 * Implements the out-of-line ICC number codecs on top of the inline big-endian U16 and U32
 * helpers: s15Fixed16, u16Fixed16 and u8Fixed8, plus dateTime, XYZ and response16 records built
 * from them at fixed byte offsets. Readers go through double and return float. Writers map NaN to
 * 0 and saturate out-of-range values to the ends of each encoding. The Raw variants move the 32
 * bits unchanged, except for the one substitution on read.
 */
#include "csICCCodec.h"

// Encoding uses extended precision for x * scale + 0.5 and truncates towards
// zero, so the rounding is the same for every caller whatever the FPU mode.

float readS15Fixed16(const uint8_t* p) {
  uint32_t hi = readU16(p);
  uint32_t lo = readU16(p + 2);
  // For a set sign bit the value is the low 31 bits minus 32768. For example, FF FF 80 00 gives
  // 32767 + 0.5 − 32768 = −0.5.
  if (hi & 0x8000u) {
    return static_cast<float>((static_cast<double>(hi & 0x7FFFu) + lo / 65536.0) - 32768.0);
  }
  return static_cast<float>(static_cast<double>(hi) + lo / 65536.0);
}

int32_t readS15Fixed16Raw(const uint8_t* p) {
  uint32_t v = readU32(p);
  // Since 0x80000000 is never returned, the result is at least −0x7FFFFFFF and its negation fits
  // in int32_t.
  if (v == 0x80000000u) return static_cast<int32_t>(0x80000001u);
  return static_cast<int32_t>(v);
}

// NaN has no fixed-point value; it is written as 0 rather than converted
// (converting NaN to an integer is undefined behaviour).

void writeS15Fixed16(uint8_t* p, float xf) {
  long double x = xf;
  if (x != x) x = 0;
  if (x >= 0) {
    if (x >= 32768.0L) {
      writeU32(p, 0x7FFFFFFFu);
      return;
    }
    // Rounds half up; for example, 1.5 gives 98304.5, which truncates to 0x00018000.
    long double r = x * 65536.0L + 0.5L;
    if (r > 2147483647.0L) {
      writeU32(p, 0x7FFFFFFFu);
      return;
    }
    writeU32(p, static_cast<uint32_t>(static_cast<int64_t>(r)));
  } else {
    if (x < -32768.0L) {
      writeU32(p, 0x80000000u);
      return;
    }
    // Adding 65536 makes the two's-complement pattern a positive number. For example, −0.5 gives
    // 65535.5·65536 = 0xFFFF8000, and −32768 gives 0x80000000.
    int64_t r = static_cast<int64_t>((x + 65536.0L) * 65536.0L + 0.5L);
    writeU32(p, static_cast<uint32_t>(r));
  }
}

float readU16Fixed16(const uint8_t* p) {
  // For example, 00 01 80 00 reads as 1.5.
  return static_cast<float>(readU16(p) + readU16(p + 2) / 65536.0);
}

void writeU16Fixed16(uint8_t* p, float xf) {
  long double x = xf;
  if (x != x) x = 0;
  if (x >= 65536.0L) {
    writeU32(p, 0xFFFFFFFFu);
    return;
  }
  if (x < 0) {
    writeU32(p, 0);
    return;
  }
  uint64_t r = static_cast<uint64_t>(x * 65536.0L + 0.5L);
  // The final clamp catches values below 65536 that round up past 32 bits.
  writeU32(p, r > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(r));
}

float readU8Fixed8(const uint8_t* p) { return static_cast<float>(readU16(p) / 256.0); }

void writeU8Fixed8(uint8_t* p, float xf) {
  long double x = xf;
  if (x != x) x = 0;
  if (x >= 256.0L) {
    writeU16(p, 0xFFFF);
    return;
  }
  if (x < 0) {
    writeU16(p, 0);
    return;
  }
  // For example, 1.5 gives 384.5, which truncates to 0x0180.
  uint32_t r = static_cast<uint32_t>(x * 256.0L + 0.5L);
  writeU16(p, r > 65535u ? 0xFFFF : static_cast<int>(r));
}

void readDateTime(const uint8_t* p, uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* hours,
                  uint16_t* minutes, uint16_t* seconds) {
  *year = readU16(p);
  *month = readU16(p + 2);
  *day = readU16(p + 4);
  *hours = readU16(p + 6);
  *minutes = readU16(p + 8);
  *seconds = readU16(p + 10);
}

// Six consecutive uInt16 fields fill 12 bytes at offsets 0..10.
void writeDateTime(uint8_t* p, uint16_t year, uint16_t month, uint16_t day, uint16_t hours,
                   uint16_t minutes, uint16_t seconds) {
  writeU16(p, year);
  writeU16(p + 2, month);
  writeU16(p + 4, day);
  writeU16(p + 6, hours);
  writeU16(p + 8, minutes);
  writeU16(p + 10, seconds);
}

void readXYZNumber(const uint8_t* p, float* x, float* y, float* z) {
  *x = readS15Fixed16(p);
  *y = readS15Fixed16(p + 4);
  *z = readS15Fixed16(p + 8);
}

void writeXYZNumber(uint8_t* p, float x, float y, float z) {
  writeS15Fixed16(p, x);
  writeS15Fixed16(p + 4, y);
  writeS15Fixed16(p + 8, z);
}

void readXYZNumberRaw(const uint8_t* p, int32_t* x, int32_t* y, int32_t* z) {
  *x = readS15Fixed16Raw(p);
  *y = readS15Fixed16Raw(p + 4);
  *z = readS15Fixed16Raw(p + 8);
}

void writeXYZNumberRaw(uint8_t* p, int32_t x, int32_t y, int32_t z) {
  writeS15Fixed16Raw(p, x);
  writeS15Fixed16Raw(p + 4, y);
  writeS15Fixed16Raw(p + 8, z);
}

void readResponse16(const uint8_t* p, uint16_t* device, float* measurement) {
  *device = readU16(p);
  *measurement = readS15Fixed16(p + 4);
}

void readResponse16Raw(const uint8_t* p, uint16_t* device, int32_t* measurement) {
  *device = readU16(p);
  *measurement = readS15Fixed16Raw(p + 4);
}

void writeResponse16(uint8_t* p, uint16_t device, float measurement) {
  writeU16(p, device);
  // Bytes 2 and 3 are reserved and are written as zero, so the record is 8 bytes.
  p[2] = p[3] = 0;
  writeS15Fixed16(p + 4, measurement);
}

void writeResponse16Raw(uint8_t* p, uint16_t device, int32_t measurement) {
  writeU16(p, device);
  p[2] = p[3] = 0;
  writeS15Fixed16Raw(p + 4, measurement);
}

// Touches 2·count bytes at any alignment; a count of 0 changes nothing.
void swapBytes16(void* data, size_t count) {
  uint8_t* p = static_cast<uint8_t*>(data);
  for (size_t i = 0; i < count; ++i, p += 2) {
    uint8_t t = p[0];
    p[0] = p[1];
    p[1] = t;
  }
}
