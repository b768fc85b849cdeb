/*
 * Reads and writes the uint16 entries of a lut16 block whose tables may be in file (big-endian)
 * order or in host order. nativeOrder_ records which order holds. toNativeOrder and
 * prepareForWrite swap the whole table region in place and flip the flag, while load and store
 * consult it on every access, so the getters and setters return the same values in either state.
 * setData resets the flag because a new block arrives in file order.
 */
#include "csICCmft2Tag.h"

#include <cstring>

namespace {
// The entry counts read at offsets 48 and 50 lie inside this head, so the size check also covers
// them.
constexpr uint32_t LUT16_HEAD = 52;

constexpr bool hostIsBigEndian() {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return true;
#else
  return false;
#endif
}
}  // namespace

csICCmft2Tag::csICCmft2Tag(icSig signature, uint32_t size, const uint8_t* data)
    : csICCmftTag(signature, size, data), nativeOrder_(false) {
  parseLayout();
}

csICCmft2Tag::csICCmft2Tag(const csICCmft2Tag& other) : csICCmftTag(other), nativeOrder_(false) {
  // The copied bytes keep the source's order, so the flag is taken over only when the layout
  // parsed; otherwise it stays false.
  if (parseLayout() == 0) nativeOrder_ = other.nativeOrder_;
}

csICCmft2Tag::~csICCmft2Tag() {}

int csICCmft2Tag::parseLayout() {
  clearLayout();
  if (!data_ || size_ < LUT16_HEAD)
    return refuse("block of %u bytes is shorter than the %u-byte lut16 head", size_, LUT16_HEAD);
  return layout(2, LUT16_HEAD, data_[8], data_[9], data_[10], readU16(data_ + 48),
                readU16(data_ + 50));
}

void csICCmft2Tag::swapRegion() {
  // On a big-endian host, file order already is host order, so nothing moves while the flag still
  // tracks the state.
  if (hostIsBigEndian() || !valid_) return;
  // The region runs from the first input table to the end of the last output table, measured in
  // 2-byte words.
  const uint8_t* end = outputTable_[nOut_ - 1] + 2u * outputEntries_;
  swapBytes16(inputTable_[0], size_t(end - inputTable_[0]) / 2);
}

void csICCmft2Tag::toNativeOrder() {
  // The flag makes repeated calls harmless, and an invalid tag is left in file order.
  if (nativeOrder_ || !valid_) return;
  swapRegion();
  nativeOrder_ = true;
}

void csICCmft2Tag::prepareForWrite() {
  // Only a converted block is swapped back, so calling this on a tag that was never converted
  // changes nothing.
  if (!nativeOrder_) return;
  swapRegion();
  nativeOrder_ = false;
}

uint16_t csICCmft2Tag::load(const uint8_t* p) const {
  // readU16 decodes file order, while host-order words are copied as they are.
  if (!nativeOrder_) return readU16(p);
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

void csICCmft2Tag::store(uint8_t* p, uint16_t v) const {
  if (nativeOrder_)
    std::memcpy(p, &v, 2);
  else
    writeU16(p, v);
}

void csICCmft2Tag::getInputEntries(const uint16_t* index, uint16_t* out) const {
  for (uint32_t i = 0; i < nIn_; ++i)
    out[i] = load(inputTable_[i] + 2 * clampIndex(index[i], inputEntries_));
}

void csICCmft2Tag::getOutputEntries(const uint16_t* index, uint16_t* out) const {
  for (uint32_t k = 0; k < nOut_; ++k)
    out[k] = load(outputTable_[k] + 2 * clampIndex(index[k], outputEntries_));
}

void csICCmft2Tag::getGridPoint(const uint16_t* coords, uint16_t* out) const {
  if (!valid_) return;
  const uint8_t* p = gridEntry(coords);
  for (uint32_t k = 0; k < nOut_; ++k) out[k] = load(p + 2 * k);
}

void csICCmft2Tag::getGridPoint(const uint16_t* coords, double* out) const {
  if (!valid_) return;
  const uint8_t* p = gridEntry(coords);
  // This returns the plain word value, with no 257 scale as in lut8.
  for (uint32_t k = 0; k < nOut_; ++k) out[k] = load(p + 2 * k);
}

void csICCmft2Tag::setInputEntries(const uint16_t* index, const uint16_t* value) {
  for (uint32_t i = 0; i < nIn_; ++i)
    store(inputTable_[i] + 2 * clampIndex(index[i], inputEntries_), value[i]);
}

void csICCmft2Tag::setOutputEntries(const uint16_t* index, const uint16_t* value) {
  for (uint32_t k = 0; k < nOut_; ++k)
    store(outputTable_[k] + 2 * clampIndex(index[k], outputEntries_), value[k]);
}

void csICCmft2Tag::setGridPoint(const uint16_t* coords, const uint16_t* value) {
  if (!valid_) return;
  uint8_t* p = gridEntry(coords);
  for (uint32_t k = 0; k < nOut_; ++k) store(p + 2 * k, value[k]);
}

void csICCmft2Tag::setData(uint32_t size, const uint8_t* data) {
  // Cleared before the base call, so the flag never marks the new block as host order.
  nativeOrder_ = false;
  csICCmftTag::setData(size, data);
}
