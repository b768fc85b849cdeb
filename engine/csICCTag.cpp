/*
 * Implements the base tag, which owns a heap copy of its data block and keeps size_ equal to the
 * copied length, or 0 when no copy exists. Every copy goes through copyBlock, and assignment
 * routes through the virtual setData.
 */
#include "csICCTag.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <new>

#include "csICCLog.h"

namespace {
uint8_t* copyBlock(uint32_t size, const uint8_t* data) {
  // Returns null for null data, size 0 or a failed nothrow allocation; callers then leave size_ at
  // 0.
  if (!data || size == 0) return nullptr;
  uint8_t* block = new (std::nothrow) uint8_t[size];
  if (block) std::memcpy(block, data, size);
  return block;
}
}  // namespace

csICCTag::csICCTag() : signature_(0), size_(0), data_(nullptr) {}

csICCTag::csICCTag(icSig signature, uint32_t size, const uint8_t* data)
    : signature_(signature), size_(0), data_(copyBlock(size, data)) {
  if (data_) size_ = size;
}

csICCTag::csICCTag(const csICCTag& other)
    : signature_(other.signature_), size_(0), data_(copyBlock(other.size_, other.data_)) {
  if (data_) size_ = other.size_;
}

csICCTag& csICCTag::operator=(const csICCTag& other) {
  if (this != &other) {
    signature_ = other.signature_;
    setData(other.size_, other.data_);
  }
  return *this;
}

csICCTag::~csICCTag() { delete[] data_; }

void csICCTag::prepareForWrite() {}

void csICCTag::setData(uint32_t size, const uint8_t* data) {
  // The copy is made before the old block is freed, so passing this tag's own data() still works.
  uint8_t* block = copyBlock(size, data);
  delete[] data_;
  data_ = block;
  size_ = block ? size : 0;
}

icSig csICCTag::typeSignature() const {
  assert(data_ != 0 && "data_ != 0");
  if (!data_ || size_ < 4) return 0;
  return readSig(data_);
}

void csICCTag::logRefusedTable(const char* format, va_list args) const {
  char detail[200];
  // vsnprintf cuts the detail to 199 characters plus the terminator.
  std::vsnprintf(detail, sizeof detail, format, args);
  const icSig type = (data_ && size_ >= 4) ? readSig(data_) : 0;
  logError("bad lut tag", "tag '%4s' (type '%4s') refused: %s", SigText(signature_).text,
           SigText(type).text, detail);
}
