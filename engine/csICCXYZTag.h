#ifndef CSICCXYZTAG_H
#define CSICCXYZTAG_H

// Tag of type "XYZ ": XYZ numbers (three s15Fixed16 each) from offset 8, one
// per 12 bytes. The block stays in file form and is decoded on each access.
//
// The number of triples is (size - 8) / 12, rounded down (0 below 8 bytes);
// trailing bytes that do not make a whole triple are ignored. Every accessor
// checks its index against that number first, so a block shorter than 20
// bytes (such as a truncated wtpt) holds no triple and every accessor refuses
// it with one "index out of bounds" error: multi-value getters and all
// setters return -1 and leave their outputs / the block untouched, single
// value getters return 0. Nothing is ever read or written outside the block,
// and the size of the block never changes after construction.

#include <cstdint>

#include "csICCTag.h"
#include "csMatrix3.h"

class csICCXYZTag : public csICCTag {
 public:
  // Tag factory: copies the block, checks nothing.
  csICCXYZTag(icSig signature, uint32_t size, const uint8_t* data);
  // A block of 8 + 12 count bytes holding `count` copies of the same triple.
  // A failed allocation (or a count too large for a block) is logged and
  // leaves the tag without data.
  csICCXYZTag(icSig signature, const csVector3& xyz, uint32_t count);
  csICCXYZTag(icSig signature, float X, float Y, float Z, uint32_t count);
  // The triple as three raw s15Fixed16 values; a null pointer is logged
  // (fatal level) and leaves the tag without data.
  csICCXYZTag(icSig signature, const int32_t xyzRaw[3], uint32_t count);
  csICCXYZTag(const csICCXYZTag& other) = default;
  csICCXYZTag& operator=(const csICCXYZTag& other) = default;
  ~csICCXYZTag() override = default;

  // Number of whole XYZ numbers in the block.
  uint32_t numberOfXYZ() const;

  int getXYZ(float& X, float& Y, float& Z, uint32_t index) const;
  int getXYZ(csVector3& xyz, uint32_t index) const;
  int getXYZRaw(int32_t& X, int32_t& Y, int32_t& Z, uint32_t index) const;
  float getX(uint32_t index) const;
  float getY(uint32_t index) const;
  float getZ(uint32_t index) const;
  int32_t getXRaw(uint32_t index) const;
  int32_t getYRaw(uint32_t index) const;
  int32_t getZRaw(uint32_t index) const;

  // Setters encode with writeS15Fixed16 (saturating, rounded) or store raw
  // values as they are.
  int setXYZ(float X, float Y, float Z, uint32_t index);
  int setXYZ(const csVector3& xyz, uint32_t index);
  int setXYZRaw(int32_t X, int32_t Y, int32_t Z, uint32_t index);
  int setX(float X, uint32_t index);
  int setY(float Y, uint32_t index);
  int setZ(float Z, uint32_t index);
  int setXRaw(int32_t X, uint32_t index);
  int setYRaw(int32_t Y, uint32_t index);
  int setZRaw(int32_t Z, uint32_t index);

 private:
  void build(icSig signature, uint32_t count, int32_t X, int32_t Y, int32_t Z);
  // Byte offset of component `component` (0..2) of triple `index`, or 0 after
  // logging "index out of bounds" with `what` ("get" / "set") and `name`
  // ("X ", "Y ", "Z " for one component, "" for the whole triple).
  uint32_t locate(uint32_t index, uint32_t component, const char* what, const char* name) const;
  float getOne(uint32_t index, uint32_t component, const char* name) const;
  int32_t getOneRaw(uint32_t index, uint32_t component, const char* name) const;
  int setOne(float v, uint32_t index, uint32_t component, const char* name);
  int setOneRaw(int32_t v, uint32_t index, uint32_t component, const char* name);
};

#endif
