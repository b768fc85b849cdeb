/*
 * Builds the psid tag's byte block: a default block whose count is 2 but which holds no records,
 * or, through setDescriptions, a new block of two records. Each record holds a zeroed profile ID
 * and an mluc block with one en_US string. setDescriptions needs an existing block of at least 12
 * bytes and copies its first 12 bytes. It then writes the offset/size table, lays out both records
 * with writeRecord and only then swaps the new block in, so any failure leaves the tag unchanged.
 */
#include "csICCpsidTag.h"

#include <cstring>
#include <new>

#include "csICCLog.h"

namespace {

constexpr uint32_t HEADER_SIZE = 12;
constexpr uint32_t ID_SIZE = 16;
// 28 = 16 bytes of mluc header (signature, reserved, count, record size) plus one 12-byte record
// (language and country, length, offset).
constexpr uint32_t MLUC_HEAD = 28;  // mluc header and its one record

// One record at p: zero profile ID, then an mluc block whose one en_US
// record points at the string right after it; `padded` bytes of text.
void writeRecord(uint8_t* p, const char* text, uint64_t length, uint64_t padded) {
  // Zeroing the whole record first keeps the profile ID, the reserved field and the padding after
  // the text at 0; p must have ID_SIZE + 28 + padded bytes.
  std::memset(p, 0, ID_SIZE + MLUC_HEAD + padded);
  uint8_t* mluc = p + ID_SIZE;
  writeSig(mluc, makeSig("mluc"));
  writeU32(mluc + 8, 1);
  writeU32(mluc + 12, 12);
  mluc[16] = 'e';
  mluc[17] = 'n';
  mluc[18] = 'U';
  mluc[19] = 'S';
  writeU32(mluc + 20, static_cast<uint32_t>(2 * length));
  writeU32(mluc + 24, MLUC_HEAD);
  uint8_t* units = mluc + MLUC_HEAD;
  // Each char is cast to uint8_t before widening, so bytes above 127 become 128..255 instead of
  // negative values.
  for (uint64_t i = 0; i < length; ++i) writeU16(units + 2 * i, static_cast<uint8_t>(text[i]));
}

}  // namespace

csICCpsidTag::csICCpsidTag() : csICCTag() {
  uint8_t block[HEADER_SIZE] = {0};
  writeSig(block, makeSig("psid"));
  writeU32(block + 8, 2);
  signature_ = makeSig("psid");
  setData(HEADER_SIZE, block);
}

csICCpsidTag::csICCpsidTag(icSig signature, uint32_t size, const uint8_t* data)
    : csICCTag(signature, size, data) {}

csICCpsidTag::csICCpsidTag(const csICCpsidTag& other) : csICCTag(other) {}

csICCpsidTag& csICCpsidTag::operator=(const csICCpsidTag& other) {
  csICCTag::operator=(other);
  return *this;
}

csICCpsidTag::~csICCpsidTag() = default;

int csICCpsidTag::setDescriptions(const char* first, const char* second) {
  if (!first || !second) {
    logFatal("null pointer", "csICCpsidTag::setDescriptions called with null pointer");
    return -1;
  }
  if (!data_ || size_ < HEADER_SIZE) {
    logError("no tag data", "psid: setDescriptions on a tag without a psid block");
    return -1;
  }
  const uint64_t len1 = std::strlen(first), len2 = std::strlen(second);
  // Each string's 16-bit-unit length rounded up to a multiple of 4: "abc" gives 6 bytes, padded to
  // 8; "de" gives exactly 4.
  const uint64_t a = (2 * len1 + 3) & ~uint64_t(3), b = (2 * len2 + 3) & ~uint64_t(3);
  // 116 = 12 header + 16 for two offset/size pairs + 2 × (16 ID + 28 mluc head); with "abc" and
  // "de", total = 116 + 8 + 4 = 128.
  const uint64_t total = 116 + a + b;
  if (total > 0xFFFFFFFFu) {
    logError("corrupt tag data", "psid: descriptions of %llu and %llu characters do not fit a tag",
             static_cast<unsigned long long>(len1), static_cast<unsigned long long>(len2));
    return -1;
  }
  uint8_t* block = new (std::nothrow) uint8_t[total];
  if (!block) {
    logError("out of memory", "psid: cannot allocate %llu bytes",
             static_cast<unsigned long long>(total));
    return -1;
  }
  std::memcpy(block, data_, HEADER_SIZE);
  writeU32(block + 8, 2);
  // The second record follows the first: with a = 8, secondAt = 12 + 16 + 16 + 28 + 8 = 80.
  const uint64_t secondAt = HEADER_SIZE + 16 + ID_SIZE + MLUC_HEAD + a;  // A + 72
  writeU32(block + 12, HEADER_SIZE + 16);
  writeU32(block + 16, static_cast<uint32_t>(a + ID_SIZE + MLUC_HEAD));
  writeU32(block + 20, static_cast<uint32_t>(secondAt));
  writeU32(block + 24, static_cast<uint32_t>(b + ID_SIZE + MLUC_HEAD));
  writeRecord(block + HEADER_SIZE + 16, first, len1, a);
  writeRecord(block + secondAt, second, len2, b);
  // The old block is freed only after the new one is complete.
  delete[] data_;
  data_ = block;
  size_ = static_cast<uint32_t>(total);
  return 0;
}
