#ifndef CSICCTAG_H
#define CSICCTAG_H

// Base of every tag: a tag signature and a privately owned copy of the tag's
// data block, laid out exactly as in a file (type signature at 0, 4 reserved
// bytes, then the type's content, all big-endian). Tags decode on access, so a
// tag that was read is written back byte for byte.

#include <cstdarg>
#include <cstdint>

#include "csICCCodec.h"

class csICCTag {
 public:
  csICCTag();
  // Copies `size` bytes from `data` (nothing when data is null or size 0).
  csICCTag(icSig signature, uint32_t size, const uint8_t* data);
  csICCTag(const csICCTag& other);
  csICCTag& operator=(const csICCTag& other);
  virtual ~csICCTag();

  // Called just before the data block is copied into an assembled profile.
  virtual void prepareForWrite();

  // Replaces the data block with a copy of `size` bytes. Classes that derive
  // tables or pointers from the block re-derive them.
  virtual void setData(uint32_t size, const uint8_t* data);

  icSig signature() const { return signature_; }
  void setSignature(icSig signature) { signature_ = signature; }
  uint32_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  uint8_t* data() { return data_; }

  // The first four bytes of the data block; a tag without data (or with fewer
  // than four bytes) is a programming error.
  icSig typeSignature() const;

 protected:
  // For table tags whose block cannot be used: logs "bad lut tag" with
  // "tag '<signature>' (type '<type>') refused: <detail>", the detail
  // formatted from `format` and `args`.
  void logRefusedTable(const char* format, va_list args) const
      __attribute__((format(printf, 2, 0)));

  icSig signature_;
  uint32_t size_;
  uint8_t* data_;
};

// Makes a tag object of the class that matches the block's type signature
// (a plain csICCTag for types without a class of their own). The caller owns
// the result. A null block is refused with a logged error and null.
csICCTag* tagFactory(icSig signature, uint32_t size, const uint8_t* data);

#endif
