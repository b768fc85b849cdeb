/*
 * Reads and writes the byte entries of a lut8 block through the base class's layout, converting
 * between bytes and the 16-bit scale that every caller uses. Reads widen each byte by 257 and
 * writes keep the high byte, so narrow(widen(b)) == b for every byte. Entry indices are clamped to
 * the table length before use.
 */
#include "csICCmft1Tag.h"

namespace {
constexpr uint32_t LUT8_HEAD = 48;
constexpr uint32_t LUT8_ENTRIES = 256;

// Maps 0..255 onto 0..65535 exactly: 0xFF gives 65535 and 0x80 gives 32896.
inline uint16_t widen(uint8_t b) { return static_cast<uint16_t>(b * 257u); }
// Truncates: 51400 (200 * 257) and 51455 both give 200, so a written 51455 reads back as 51400.
inline uint8_t narrow(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
}  // namespace

csICCmft1Tag::csICCmft1Tag(icSig signature, uint32_t size, const uint8_t* data)
    : csICCmftTag(signature, size, data) {
  parseLayout();
}

// The layout is parsed again from this object's own data_ rather than taken from other.
csICCmft1Tag::csICCmft1Tag(const csICCmft1Tag& other) : csICCmftTag(other) { parseLayout(); }

csICCmft1Tag::~csICCmft1Tag() {}

int csICCmft1Tag::parseLayout() {
  clearLayout();
  if (!data_ || size_ < LUT8_HEAD)
    return refuse("block of %u bytes is shorter than the %u-byte lut8 head", size_, LUT8_HEAD);
  // The three counts sit in bytes 8, 9 and 10 of the head, and both table lengths are fixed at 256
  // entries.
  return layout(1, LUT8_HEAD, data_[8], data_[9], data_[10], LUT8_ENTRIES, LUT8_ENTRIES);
}

void csICCmft1Tag::getInputEntries(const uint16_t* index, uint16_t* out) const {
  for (uint32_t i = 0; i < nIn_; ++i)
    out[i] = widen(inputTable_[i][clampIndex(index[i], inputEntries_)]);
}

void csICCmft1Tag::getOutputEntries(const uint16_t* index, uint16_t* out) const {
  for (uint32_t k = 0; k < nOut_; ++k)
    out[k] = widen(outputTable_[k][clampIndex(index[k], outputEntries_)]);
}

void csICCmft1Tag::getGridPoint(const uint16_t* coords, uint16_t* out) const {
  // An invalid tag leaves out untouched.
  if (!valid_) return;
  const uint8_t* p = gridEntry(coords);
  for (uint32_t k = 0; k < nOut_; ++k) out[k] = widen(p[k]);
}

void csICCmft1Tag::getGridPoint(const uint16_t* coords, double* out) const {
  if (!valid_) return;
  const uint8_t* p = gridEntry(coords);
  // This uses the same 257 scale as the 16-bit read, and it is exact in double.
  for (uint32_t k = 0; k < nOut_; ++k) out[k] = p[k] * 257.0;
}

void csICCmft1Tag::setInputEntries(const uint16_t* index, const uint16_t* value) {
  for (uint32_t i = 0; i < nIn_; ++i)
    inputTable_[i][clampIndex(index[i], inputEntries_)] = narrow(value[i]);
}

void csICCmft1Tag::setOutputEntries(const uint16_t* index, const uint16_t* value) {
  for (uint32_t k = 0; k < nOut_; ++k)
    outputTable_[k][clampIndex(index[k], outputEntries_)] = narrow(value[k]);
}

void csICCmft1Tag::setGridPoint(const uint16_t* coords, const uint16_t* value) {
  if (!valid_) return;
  uint8_t* p = gridEntry(coords);
  for (uint32_t k = 0; k < nOut_; ++k) p[k] = narrow(value[k]);
}
