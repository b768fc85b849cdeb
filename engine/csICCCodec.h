#ifndef CSICCCODEC_H
#define CSICCCODEC_H

// Big-endian number codecs of the ICC file format, and signatures.
//
// Every number in a profile is big-endian. These functions read and write
// them at any byte offset (no alignment assumed), never allocate, log or
// fail: writes saturate at the ends of each encoding's range.
//
// Signatures (tag, type, colour space, class) stay as their four bytes in file
// order; in memory they are compared as the 32-bit word made of those bytes in
// memory order. Copying between file and memory is a plain 4-byte copy.

#include <cstdint>
#include <cstring>

using icSig = uint32_t;

// The signature word whose bytes in memory are the four characters of `s`.
constexpr icSig makeSig(const char (&s)[5]) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
#else
  return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) |
         (uint32_t(uint8_t(s[2])) << 16) | (uint32_t(uint8_t(s[3])) << 24);
#endif
}

inline icSig readSig(const uint8_t* p) {
  icSig s;
  std::memcpy(&s, p, 4);
  return s;
}
inline void writeSig(uint8_t* p, icSig s) { std::memcpy(p, &s, 4); }

// Four characters of a signature plus a terminating zero, for messages:
// printf("%4s", SigText(sig).text).
struct SigText {
  char text[5];
  explicit SigText(icSig s) {
    std::memcpy(text, &s, 4);
    text[4] = 0;
  }
};

inline uint8_t readU8(const uint8_t* p) { return p[0]; }
inline void writeU8(uint8_t* p, int v) { p[0] = static_cast<uint8_t>(v); }

inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// Stores the low 16 bits of v.
inline void writeU16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

inline uint32_t readU32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void writeU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

inline uint64_t readU64(const uint8_t* p) { return (uint64_t(readU32(p)) << 32) | readU32(p + 4); }
// The value comes as two 32-bit halves; the high half is written first.
inline void writeU64(uint8_t* p, uint32_t low, uint32_t high) {
  writeU32(p, high);
  writeU32(p + 4, low);
}

// s15Fixed16: signed two's-complement value / 65536.
float readS15Fixed16(const uint8_t* p);
// The raw 32 bits as a signed value; 80 00 00 00 comes back as 0x80000001.
int32_t readS15Fixed16Raw(const uint8_t* p);
void writeS15Fixed16(uint8_t* p, float x);
inline void writeS15Fixed16Raw(uint8_t* p, int32_t raw) { writeU32(p, static_cast<uint32_t>(raw)); }

// u16Fixed16: unsigned value / 65536.
float readU16Fixed16(const uint8_t* p);
void writeU16Fixed16(uint8_t* p, float x);

// u8Fixed8: unsigned value / 256.
float readU8Fixed8(const uint8_t* p);
void writeU8Fixed8(uint8_t* p, float x);

// dateTimeNumber: year, month, day, hours, minutes, seconds as six uInt16.
void readDateTime(const uint8_t* p, uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* hours,
                  uint16_t* minutes, uint16_t* seconds);
void writeDateTime(uint8_t* p, uint16_t year, uint16_t month, uint16_t day, uint16_t hours,
                   uint16_t minutes, uint16_t seconds);

// XYZNumber: three s15Fixed16 at offsets 0, 4, 8.
void readXYZNumber(const uint8_t* p, float* x, float* y, float* z);
void writeXYZNumber(uint8_t* p, float x, float y, float z);
void readXYZNumberRaw(const uint8_t* p, int32_t* x, int32_t* y, int32_t* z);
void writeXYZNumberRaw(uint8_t* p, int32_t x, int32_t y, int32_t z);

// response16Number: uInt16 device value, two zero bytes, s15Fixed16 measurement.
void readResponse16(const uint8_t* p, uint16_t* device, float* measurement);
void readResponse16Raw(const uint8_t* p, uint16_t* device, int32_t* measurement);
void writeResponse16(uint8_t* p, uint16_t device, float measurement);
void writeResponse16Raw(uint8_t* p, uint16_t device, int32_t measurement);

// Swaps the two bytes of each of `count` consecutive 16-bit values in place.
void swapBytes16(void* p, size_t count);

// The next multiple of 4 at or above n.
inline int roundUp4(int n) { return (n + 3) & ~3; }
inline uint32_t roundUp4(uint32_t n) { return (n + 3u) & ~3u; }

#endif
