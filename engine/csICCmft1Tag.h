#ifndef CSICCMFT1TAG_H
#define CSICCMFT1TAG_H

// lut8 ('mft1'): 48-byte head (type, reserved, nIn, nOut, grid points,
// padding, 3x3 matrix), nIn input tables of 256 bytes, the byte grid, nOut
// output tables of 256 bytes. Values read as byte * 257 and are written as
// value >> 8 (truncated).

#include "csICCmftTag.h"

class csICCmft1Tag : public csICCmftTag {
 public:
  csICCmft1Tag(icSig signature, uint32_t size, const uint8_t* data);
  csICCmft1Tag(const csICCmft1Tag& other);
  ~csICCmft1Tag() override;

  void getInputEntries(const uint16_t* index, uint16_t* out) const override;
  void getOutputEntries(const uint16_t* index, uint16_t* out) const override;
  void getGridPoint(const uint16_t* coords, uint16_t* out) const override;
  void getGridPoint(const uint16_t* coords, double* out) const override;
  void setInputEntries(const uint16_t* index, const uint16_t* value) override;
  void setOutputEntries(const uint16_t* index, const uint16_t* value) override;
  void setGridPoint(const uint16_t* coords, const uint16_t* value) override;
  int parseLayout() override;
};

#endif
