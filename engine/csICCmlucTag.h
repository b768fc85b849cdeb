#ifndef CSICCMLUCTAG_H
#define CSICCMLUCTAG_H

// Localized Unicode strings ("mluc"): a record array of (language, country,
// string length in bytes, string offset from the block start) followed by the
// string storage of big-endian 16-bit units. Several records may share one
// string.
//
//    0 "mluc"          8 number of records r     12 record size s (12)
//   16 + s i           record i: language (2 chars), country (2 chars),
//                      length (uInt32), offset (uInt32)
//   16 + s r           string storage
//
// The block stays in file form. Blocks made by the tag factory are not
// checked, so every accessor bounds itself by the data block: a record that
// lies past the block reads as zeros and a string that reaches past it has no
// data. Editing (addRecord, removeRecord) refuses a block whose records or
// strings do not lie where they claim to be. The block may be allocated
// larger than `size` (see `reserve`) so that a run of edits does not
// reallocate every time.

#include <cstdint>

#include "csICCTag.h"

class csICCmlucTag : public csICCTag {
 public:
  static constexpr uint32_t INDEX_NOTFOUND = 0xFFFFFFFFu;
  static constexpr uint32_t HEADER_SIZE = 16;
  static constexpr uint32_t RECORD_SIZE = 12;

  // A language or country code as stored: two characters, first one high.
  static constexpr uint16_t code(const char (&s)[3]) {
    return static_cast<uint16_t>((static_cast<uint8_t>(s[0]) << 8) | static_cast<uint8_t>(s[1]));
  }

  // Tag factory: copies the block, checks nothing.
  csICCmlucTag(icSig signature, uint32_t size, const uint8_t* data);
  // Checking constructor for an mluc block at `block` of which `available`
  // bytes are readable (embedded descriptions, profile-sequence records).
  // The record array and every string must lie within `available`; the copy
  // is exactly as long as the records and strings reach. On failure one
  // error is logged and the tag stays without data (size 0). `available` is
  // required: 0 is a buffer without bytes and is refused.
  csICCmlucTag(const uint8_t* block, uint32_t available);
  csICCmlucTag(const csICCmlucTag& other);
  csICCmlucTag& operator=(const csICCmlucTag& other);
  ~csICCmlucTag() override;

  // Replaces the block with a copy; the capacity becomes `size`.
  void setData(uint32_t size, const uint8_t* data) override;

  // Length of the mluc block at `block` as the checking constructor measures
  // it: the larger of 16 + r s and the furthest string end (strings of length
  // 0 occupy nothing). Logs one error and returns false when the block is not
  // an mluc block or does not fit in `available` bytes.
  static bool measure(const uint8_t* block, uint32_t available, uint32_t* length);

  // The count at offset 8 (0 without a header).
  uint32_t numberOfRecords() const;
  // The record size at offset 12 (0 without a header).
  uint32_t recordSize() const;
  // 16 + r s, saturated at 0xFFFFFFFF.
  uint32_t storageOffset() const;
  // Record fields; an index not below numberOfRecords() is a programming
  // error (asserted; reads as 0). Language and country as by code().
  uint16_t languageCode(uint32_t index) const;
  uint16_t countryCode(uint32_t index) const;
  uint32_t nameLength(uint32_t index) const;
  uint32_t nameOffset(uint32_t index) const;
  // The string's bytes (nameLength of them), or null when it does not lie
  // within the block.
  const uint8_t* nameData(uint32_t index) const;

  // Index of the first record with both codes, or INDEX_NOTFOUND.
  uint32_t indexOf(uint16_t languageCode, uint16_t countryCode) const;

  // Appends a record; a string equal to one already stored is shared rather
  // than stored twice. A tag without data starts a new empty block first.
  // 0, or -1 with a logged error (existing codes, null bytes, inconsistent
  // block, size overflow, allocation failure); the block is then unchanged.
  int addRecord(uint16_t languageCode, uint16_t countryCode, uint32_t length, const uint8_t* bytes);
  // Removes record `index` and its string unless another record still uses
  // it. 0, or -1 with a logged error; the block is then unchanged.
  int removeRecord(uint32_t index);

  // Makes the block hold at least `size` bytes (never fewer than the current
  // size): kept when the capacity is enough and no more than 4095 bytes
  // larger, otherwise reallocated to exactly that. 0, or -1 with a logged
  // error when growing fails.
  int reserve(uint32_t size);
  uint32_t capacity() const;

 private:
  // Start of record i when its 12 bytes lie within the block, else null.
  const uint8_t* record(uint32_t index) const;
  // The header, records and every non-empty string lie where they claim.
  bool editable(const char* operation) const;
  void setCapacity(uint32_t capacity);

  uint32_t capacity_;
  // The block capacity_ belongs to: a block replaced behind this class's back
  // falls back to its size.
  const uint8_t* capacityBlock_;
  uint32_t capacitySize_;
};

#endif
