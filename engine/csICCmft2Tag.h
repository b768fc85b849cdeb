#ifndef CSICCMFT2TAG_H
#define CSICCMFT2TAG_H

// lut16 ('mft2'): 52-byte head (type, reserved, nIn, nOut, grid points,
// padding, 3x3 matrix, input and output table entry counts), then nIn input
// tables, the grid and nOut output tables, all uint16.
//
// Byte order: the tables (input tables, grid, output tables: one contiguous
// region) are big-endian as read. toNativeOrder() converts them in place to
// host order once, so that the 16-bit kernels read plain words;
// prepareForWrite() converts them back before the profile is written. Every
// entry operation honours the current order, so callers never see it. The
// 52-byte head is never converted.
//
// Note: data() exposes the block in its current order. Code that copies the
// raw bytes of a tag that may have been evaluated must call prepareForWrite()
// first.

#include "csICCmftTag.h"

class csICCmft2Tag : public csICCmftTag {
 public:
  csICCmft2Tag(icSig signature, uint32_t size, const uint8_t* data);
  // The copy's tables are in the same byte order as the source's.
  csICCmft2Tag(const csICCmft2Tag& other);
  ~csICCmft2Tag() override;

  void prepareForWrite() override;
  void toNativeOrder();
  bool nativeOrder() const { return nativeOrder_; }

  void getInputEntries(const uint16_t* index, uint16_t* out) const override;
  void getOutputEntries(const uint16_t* index, uint16_t* out) const override;
  void getGridPoint(const uint16_t* coords, uint16_t* out) const override;
  void getGridPoint(const uint16_t* coords, double* out) const override;
  void setInputEntries(const uint16_t* index, const uint16_t* value) override;
  void setOutputEntries(const uint16_t* index, const uint16_t* value) override;
  void setGridPoint(const uint16_t* coords, const uint16_t* value) override;
  int parseLayout() override;
  // A new block is in file byte order.
  void setData(uint32_t size, const uint8_t* data) override;

 private:
  uint16_t load(const uint8_t* p) const;
  void store(uint8_t* p, uint16_t v) const;
  void swapRegion();

  bool nativeOrder_;
};

#endif
