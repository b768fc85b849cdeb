#ifndef CSICCMFTTAG_H
#define CSICCMFTTAG_H

// Lookup-table tags: lut8 ('mft1', csICCmft1Tag) and lut16 ('mft2',
// csICCmft2Tag). Both keep the file's data block (owned by csICCTag) and hold
// pointers into it: one table per input channel, the grid (CLUT) and one table
// per output channel. The 3x3 matrix at bytes 12..47 is not decoded here; the
// interpolators read it.
//
// Grid order: the last input channel varies fastest; grid coordinates
// (i0 .. i(nIn-1)) address the byte offset sum(i(d) * stride(d)) from the grid
// start, where the nOut entries of that point follow one another.
//
// Every value crosses the entry operations as uint16 on the full scale
// 0..65535: lut8 bytes read as b * 257 and are written as value >> 8.
//
// Validity: the layout is checked against the data block when it is parsed
// (channel counts 1..16, table entry counts >= 2, and the whole layout, counted
// in 64 bits, inside the block). A tag that fails logs one error, reports
// isValid() == false and presents an empty layout (0 channels, null pointers),
// so nothing ever reads outside its block. The profile still holds the tag and
// writes its bytes back unchanged, but interpolators refuse it (their setup
// fails), and so must every other user that evaluates the table.

#include <cstdint>

#include "csICCTag.h"

class csICCmftTag : public csICCTag {
 public:
  static constexpr unsigned MAX_CHANNELS = 16;

  csICCmftTag(icSig signature, uint32_t size, const uint8_t* data);
  // Copies the data block and re-derives the layout so that every pointer
  // refers to the copy's own bytes (the derived classes re-parse).
  csICCmftTag(const csICCmftTag& other);
  ~csICCmftTag() override;

  // Entry operations. Indices are clamped to the table (entries - 1) and grid
  // coordinates to gridPoints - 1, so a careless caller gets an edge value
  // rather than a read outside the block. On an invalid tag (0 channels) they
  // do nothing.
  virtual void getInputEntries(const uint16_t* index, uint16_t* out) const = 0;
  virtual void getOutputEntries(const uint16_t* index, uint16_t* out) const = 0;
  virtual void getGridPoint(const uint16_t* coords, uint16_t* out) const = 0;
  virtual void getGridPoint(const uint16_t* coords, double* out) const = 0;
  virtual void setInputEntries(const uint16_t* index, const uint16_t* value) = 0;
  virtual void setOutputEntries(const uint16_t* index, const uint16_t* value) = 0;
  virtual void setGridPoint(const uint16_t* coords, const uint16_t* value) = 0;
  // Derives the layout from the data block; 0, or -1 (logged) when the block
  // cannot hold the table its header describes.
  virtual int parseLayout() = 0;

  // A new block gets a fresh layout (pointers into the old block would dangle).
  void setData(uint32_t size, const uint8_t* data) override;

  bool isValid() const { return valid_; }

  uint32_t numInputChannels() const { return nIn_; }
  uint32_t numOutputChannels() const { return nOut_; }
  // Grid points of one input dimension (0 for dimensions >= nIn or > 15).
  int32_t numGridPoints(unsigned dim) const { return dim < MAX_CHANNELS ? gridPoints_[dim] : 0; }
  uint32_t numInputEntries() const { return inputEntries_; }
  uint32_t numOutputEntries() const { return outputEntries_; }
  uint32_t bytesPerEntry() const { return bytesPerEntry_; }
  // bytesPerEntry * g^nIn: one output channel's share of the grid.
  uint32_t planeBytes() const { return planeBytes_; }

  // Raw access for the interpolators: pointers into the data block (null for
  // channels beyond the counts). lut16 tables are in the byte order that
  // csICCmft2Tag::nativeOrder() tells.
  uint8_t* inputTable(unsigned ch) const { return ch < MAX_CHANNELS ? inputTable_[ch] : nullptr; }
  uint8_t* outputTable(unsigned ch) const { return ch < MAX_CHANNELS ? outputTable_[ch] : nullptr; }
  uint8_t* gridData() const { return grid_; }
  // Byte stride of one step along an input dimension (0 beyond nIn).
  uint32_t stride(unsigned dim) const { return dim < MAX_CHANNELS ? stride_[dim] : 0; }

 protected:
  // Shared part of parseLayout: checks the counts against the block and fills
  // every layout field. headBytes is 48 (lut8) or 52 (lut16); gridByte is the
  // raw byte 10 (extended-grid rule applied here).
  int layout(uint32_t bytesPerEntry, uint32_t headBytes, uint32_t nIn, uint32_t nOut,
             uint32_t gridByte, uint32_t inputEntries, uint32_t outputEntries);
  // First entry of a grid point, coordinates clamped to the grid.
  uint8_t* gridEntry(const uint16_t* coords) const {
    uint64_t offset = 0;
    for (uint32_t d = 0; d < nIn_; ++d) {
      const uint32_t last = uint32_t(gridPoints_[d] - 1);
      offset += uint64_t(coords[d] < last ? coords[d] : last) * stride_[d];
    }
    return grid_ + offset;
  }
  static uint32_t clampIndex(uint16_t index, uint32_t entries) {
    return index < entries ? index : entries - 1;
  }
  // Empty layout: 0 channels, null pointers, isValid() false.
  void clearLayout();
  // Refuses the tag with one logged error; returns -1.
  int refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));

  uint32_t bytesPerEntry_;
  uint32_t nIn_;
  uint32_t nOut_;
  int32_t gridPoints_[MAX_CHANNELS];
  uint32_t inputEntries_;
  uint32_t outputEntries_;
  uint32_t planeBytes_;
  uint8_t* inputTable_[MAX_CHANNELS];
  uint8_t* outputTable_[MAX_CHANNELS];
  uint8_t* grid_;
  uint32_t stride_[MAX_CHANNELS];
  bool valid_;

 private:
  csICCmftTag& operator=(const csICCmftTag&) = delete;
};

#endif
