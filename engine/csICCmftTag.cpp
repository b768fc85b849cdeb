/*
 * Checks a lookup-table tag's channel counts, table sizes and grid size against its data block,
 * and turns them into pointers to the input tables, the grid and the output tables, plus one byte
 * stride per input dimension. Derived classes read the header in parseLayout and pass the counts
 * to layout. Every failure goes through refuse, which logs and falls back to the empty layout.
 * Construction leaves the layout empty, and setData parses again after replacing the block.
 */
#include "csICCmftTag.h"

#include <cstdarg>
#include <cstdio>

#include "csICCLog.h"

csICCmftTag::csICCmftTag(icSig signature, uint32_t size, const uint8_t* data)
    : csICCTag(signature, size, data) {
  // Virtual calls from a base constructor do not reach the derived parseLayout, so the tag stays
  // empty until a derived class parses.
  clearLayout();
}

csICCmftTag::csICCmftTag(const csICCmftTag& other) : csICCTag(other) { clearLayout(); }

csICCmftTag::~csICCmftTag() {}

void csICCmftTag::clearLayout() {
  bytesPerEntry_ = 0;
  nIn_ = 0;
  nOut_ = 0;
  inputEntries_ = 0;
  outputEntries_ = 0;
  planeBytes_ = 0;
  grid_ = nullptr;
  for (unsigned i = 0; i < MAX_CHANNELS; ++i) {
    gridPoints_[i] = 0;
    inputTable_[i] = nullptr;
    outputTable_[i] = nullptr;
    stride_[i] = 0;
  }
  valid_ = false;
}

int csICCmftTag::refuse(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logRefusedTable(format, args);
  va_end(args);
  clearLayout();
  return -1;
}

int csICCmftTag::layout(uint32_t bytesPerEntry, uint32_t headBytes, uint32_t nIn, uint32_t nOut,
                        uint32_t gridByte, uint32_t inputEntries, uint32_t outputEntries) {
  // Cleared first so that an early refusal leaves no pointers from a previous layout.
  clearLayout();
  if (nIn < 1 || nIn > MAX_CHANNELS) return refuse("%u input channels (1..16 allowed)", nIn);
  if (nOut < 1 || nOut > MAX_CHANNELS) return refuse("%u output channels (1..16 allowed)", nOut);
  if (inputEntries < 2 || outputEntries < 2)
    return refuse("%u input and %u output table entries (at least 2 each)", inputEntries,
                  outputEntries);

  // Extended-grid rule: the byte cannot say 256 or 257, so 0 and 1 (which
  // would be no grid at all) stand for them.
  uint32_t g = gridByte;
  // Byte 0 gives 256 points per dimension and byte 1 gives 257.
  if (g < 2) {
    g += 256;
    logWarning("extended CLUT", "number of CLUT points set to %d", int(g));
  }

  // Everything in 64 bits, and the grid product stops as soon as it passes
  // the block size (257^15 does not fit 64 bits): a running value at most
  // 2^32 times at most 257 cannot overflow.
  const uint64_t size = size_;
  uint64_t plane = bytesPerEntry;
  for (uint32_t d = 0; d < nIn; ++d) {
    // Example: 2 bytes per entry, g 17 and nIn 3 give 34, then 578, then 9826 bytes.
    plane *= g;
    if (plane > size)
      return refuse("grid of %u^%u points larger than the %u-byte block", g, nIn, size_);
  }
  const uint64_t inBytes = uint64_t(nIn) * inputEntries * bytesPerEntry;
  const uint64_t gridBytes = uint64_t(nOut) * plane;
  const uint64_t outBytes = uint64_t(nOut) * outputEntries * bytesPerEntry;
  const uint64_t need = headBytes + inBytes + gridBytes + outBytes;
  if (!data_ || need > size)
    return refuse("layout needs %llu bytes, block holds %u", static_cast<unsigned long long>(need),
                  size_);

  bytesPerEntry_ = bytesPerEntry;
  nIn_ = nIn;
  nOut_ = nOut;
  inputEntries_ = inputEntries;
  outputEntries_ = outputEntries;
  uint64_t running = bytesPerEntry;
  for (uint32_t j = 0; j < nIn; ++j) {
    gridPoints_[j] = int32_t(g);
    inputTable_[j] = data_ + headBytes + uint64_t(j) * inputEntries * bytesPerEntry;
    // Strides are filled from the last dimension backwards. With 1 byte per entry, nOut 3 and g
    // 17, dimension 2 steps 3 bytes, dimension 1 steps 51 and dimension 0 steps 867, and running
    // ends at 4913.
    stride_[nIn - 1 - j] = uint32_t(nOut * running);
    running *= g;
  }
  // Fits 32 bits because the plane loop kept the product within the block size.
  planeBytes_ = uint32_t(running);
  grid_ = data_ + headBytes + inBytes;
  for (uint32_t k = 0; k < nOut; ++k)
    outputTable_[k] = grid_ + gridBytes + uint64_t(k) * outputEntries * bytesPerEntry;
  valid_ = true;
  return 0;
}

void csICCmftTag::setData(uint32_t size, const uint8_t* data) {
  csICCTag::setData(size, data);
  parseLayout();
}
