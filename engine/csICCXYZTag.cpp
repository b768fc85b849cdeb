/*
 * Holds an 'XYZ ' tag, whose block is an 8-byte header (type signature, then a zero word) followed
 * by 12-byte XYZ numbers of three s15Fixed16 words each. A tag either takes an existing block or
 * builds one holding count copies of a single triple; float inputs first go through encode, so
 * every build path writes raw words. Every getter and setter goes through locate, which checks the
 * index against the count derived from the block size and returns a byte offset. Failures are
 * logged and return -1, or 0 for the single-component getters.
 */
#include "csICCXYZTag.h"

#include <new>

#include "csICCLog.h"

namespace {
constexpr uint32_t FIRST_XYZ = 8;
constexpr uint32_t XYZ_SIZE = 12;

// s15Fixed16 bit pattern of a float, as the codec writes it.
int32_t encode(float v) {
  // Rounds through a 4-byte buffer so that the float gets the codec's own conversion; reading it
  // back with readU32 yields the word that writeXYZNumberRaw later stores.
  uint8_t b[4];
  writeS15Fixed16(b, v);
  return static_cast<int32_t>(readU32(b));
}
}  // namespace

csICCXYZTag::csICCXYZTag(icSig signature, uint32_t size, const uint8_t* data)
    : csICCTag(signature, size, data) {}

csICCXYZTag::csICCXYZTag(icSig signature, const csVector3& xyz, uint32_t count) : csICCTag() {
  // Every one of the count numbers gets the same triple.
  build(signature, count, encode(xyz.x), encode(xyz.y), encode(xyz.z));
}

csICCXYZTag::csICCXYZTag(icSig signature, float X, float Y, float Z, uint32_t count) : csICCTag() {
  build(signature, count, encode(X), encode(Y), encode(Z));
}

csICCXYZTag::csICCXYZTag(icSig signature, const int32_t xyzRaw[3], uint32_t count) : csICCTag() {
  // With a null array, only the signature is set and no block is built, so numberOfXYZ gives 0 and
  // every accessor fails as out of bounds.
  if (!xyzRaw) {
    signature_ = signature;
    logFatal("null pointer", "csICCXYZTag constructed from null pointer");
    return;
  }
  build(signature, count, xyzRaw[0], xyzRaw[1], xyzRaw[2]);
}

void csICCXYZTag::build(icSig signature, uint32_t count, int32_t X, int32_t Y, int32_t Z) {
  signature_ = signature;
  // The size is computed in 64 bits: count 357913941 gives 8 + 4294967292 = 4294967300, above
  // UINT32_MAX, so nothing is allocated and the error is logged. Count 0 gives an 8-byte block
  // with no numbers.
  const uint64_t size = FIRST_XYZ + uint64_t(XYZ_SIZE) * count;
  uint8_t* block = size <= UINT32_MAX ? new (std::nothrow) uint8_t[size] : nullptr;
  // On failure the tag keeps whatever block it had before.
  if (!block) {
    logError("out of memory", "cannot allocate XYZ tag '%4s' with %u XYZ numbers",
             SigText(signature).text, count);
    return;
  }
  writeSig(block, makeSig("XYZ "));
  writeU32(block + 4, 0);
  for (uint32_t i = 0; i < count; ++i) writeXYZNumberRaw(block + FIRST_XYZ + XYZ_SIZE * i, X, Y, Z);
  // The old block is freed only after the new one is complete.
  delete[] data_;
  data_ = block;
  size_ = static_cast<uint32_t>(size);
}

uint32_t csICCXYZTag::numberOfXYZ() const {
  // No block, or one shorter than the header, holds no numbers; trailing bytes short of a whole
  // number are ignored, e.g. size 30 gives (30 - 8) / 12 = 1.
  if (!data_ || size_ < FIRST_XYZ) return 0;
  return (size_ - FIRST_XYZ) / XYZ_SIZE;
}

uint32_t csICCXYZTag::locate(uint32_t index, uint32_t component, const char* what,
                             const char* name) const {
  const uint32_t n = numberOfXYZ();
  if (index >= n) {
    // The name carries its own trailing space, so the message reads "get X of XYZ number ..."; an
    // empty name drops that part.
    if (*name)
      logError("index out of bounds", "tried to %s %sof XYZ number %u of %u", what, name, index, n);
    else
      logError("index out of bounds", "tried to %s XYZ number %u of %u", what, index, n);
    return 0;
  }
  // Every valid offset is at least 8, so 0 can signal failure. Components step by 4 bytes, e.g.
  // index 2, component 1 gives 8 + 24 + 4 = 36.
  return FIRST_XYZ + XYZ_SIZE * index + 4 * component;
}

int csICCXYZTag::getXYZ(float& X, float& Y, float& Z, uint32_t index) const {
  const uint32_t at = locate(index, 0, "get", "");
  if (!at) return -1;
  readXYZNumber(data_ + at, &X, &Y, &Z);
  return 0;
}

int csICCXYZTag::getXYZ(csVector3& xyz, uint32_t index) const {
  return getXYZ(xyz.x, xyz.y, xyz.z, index);
}

int csICCXYZTag::getXYZRaw(int32_t& X, int32_t& Y, int32_t& Z, uint32_t index) const {
  const uint32_t at = locate(index, 0, "get", "");
  if (!at) return -1;
  readXYZNumberRaw(data_ + at, &X, &Y, &Z);
  return 0;
}

float csICCXYZTag::getOne(uint32_t index, uint32_t component, const char* name) const {
  const uint32_t at = locate(index, component, "get", name);
  // An out-of-range read returns 0.0f, the same as a stored zero; only the log entry tells them
  // apart.
  return at ? readS15Fixed16(data_ + at) : 0.0f;
}

int32_t csICCXYZTag::getOneRaw(uint32_t index, uint32_t component, const char* name) const {
  const uint32_t at = locate(index, component, "get", name);
  return at ? readS15Fixed16Raw(data_ + at) : 0;
}

float csICCXYZTag::getX(uint32_t index) const { return getOne(index, 0, "X "); }
float csICCXYZTag::getY(uint32_t index) const { return getOne(index, 1, "Y "); }
float csICCXYZTag::getZ(uint32_t index) const { return getOne(index, 2, "Z "); }
int32_t csICCXYZTag::getXRaw(uint32_t index) const { return getOneRaw(index, 0, "X "); }
int32_t csICCXYZTag::getYRaw(uint32_t index) const { return getOneRaw(index, 1, "Y "); }
int32_t csICCXYZTag::getZRaw(uint32_t index) const { return getOneRaw(index, 2, "Z "); }

int csICCXYZTag::setXYZ(float X, float Y, float Z, uint32_t index) {
  const uint32_t at = locate(index, 0, "set", "");
  if (!at) return -1;
  // Setters write in place and never grow the block, so the index must already exist.
  writeXYZNumber(data_ + at, X, Y, Z);
  return 0;
}

int csICCXYZTag::setXYZ(const csVector3& xyz, uint32_t index) {
  return setXYZ(xyz.x, xyz.y, xyz.z, index);
}

int csICCXYZTag::setXYZRaw(int32_t X, int32_t Y, int32_t Z, uint32_t index) {
  const uint32_t at = locate(index, 0, "set", "");
  if (!at) return -1;
  writeXYZNumberRaw(data_ + at, X, Y, Z);
  return 0;
}

int csICCXYZTag::setOne(float v, uint32_t index, uint32_t component, const char* name) {
  const uint32_t at = locate(index, component, "set", name);
  if (!at) return -1;
  writeS15Fixed16(data_ + at, v);
  return 0;
}

int csICCXYZTag::setOneRaw(int32_t v, uint32_t index, uint32_t component, const char* name) {
  const uint32_t at = locate(index, component, "set", name);
  if (!at) return -1;
  writeS15Fixed16Raw(data_ + at, v);
  return 0;
}

int csICCXYZTag::setX(float X, uint32_t index) { return setOne(X, index, 0, "X "); }
int csICCXYZTag::setY(float Y, uint32_t index) { return setOne(Y, index, 1, "Y "); }
int csICCXYZTag::setZ(float Z, uint32_t index) { return setOne(Z, index, 2, "Z "); }
int csICCXYZTag::setXRaw(int32_t X, uint32_t index) { return setOneRaw(X, index, 0, "X "); }
int csICCXYZTag::setYRaw(int32_t Y, uint32_t index) { return setOneRaw(Y, index, 1, "Y "); }
int csICCXYZTag::setZRaw(int32_t Z, uint32_t index) { return setOneRaw(Z, index, 2, "Z "); }
