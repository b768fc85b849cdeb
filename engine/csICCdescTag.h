#ifndef CSICCDESCTAG_H
#define CSICCDESCTAG_H

// Tag of type "desc" (textDescription): an ASCII part, a Unicode part and a
// ScriptCode part, laid out one after another (n = ASCII count, m = Unicode
// count, offsets from the start of the block):
//    8 ASCII count n (bytes, including the terminating zero)
//   12 ASCII text
//   12 + n Unicode language code, 16 + n Unicode count m (16-bit units)
//   20 + n Unicode text, big-endian units
//   20 + n + 2m ScriptCode code (uInt16), 22 + n + 2m ScriptCode count
//   23 + n + 2m ScriptCode text (67 bytes)
// A complete block is 90 + n + 2m bytes.
//
// Blocks made by the tag factory are not checked, so every accessor bounds
// its part by the data block: a part whose count (or whose position, which
// depends on the counts before it) reaches beyond the block reads as an empty
// part, and so does every part after it. A ScriptCode count above 67 also
// reads as 0. Pointer accessors return null only for a tag without data;
// otherwise they point at memory holding at least as many elements as the
// matching count says.

#include <cstddef>
#include <cstdint>

#include "csICCTag.h"

class csICCdescTag : public csICCTag {
 public:
  // Signature 0 and a block made by setDesc.
  explicit csICCdescTag(const char* text);
  csICCdescTag(icSig signature, const char* text);
  // Tag factory: copies the block, checks nothing.
  csICCdescTag(icSig signature, uint32_t size, const uint8_t* data);
  // Checking constructor for desc blocks embedded in other tags: `block`
  // points at a desc block and `available` is the number of bytes readable
  // there. The counts are checked against `available`, the ScriptCode count
  // against 67, and exactly 90 + n + 2m bytes are copied. On any failure one
  // error is logged and the tag stays without data (size 0).
  // available == 0 skips the length checks: the caller then vouches that the
  // whole block, whatever its counts say, is readable. Pass the real length
  // whenever it is known.
  csICCdescTag(const uint8_t* block, uint32_t available);
  csICCdescTag(const csICCdescTag& other);
  csICCdescTag& operator=(const csICCdescTag& other);
  ~csICCdescTag() override;

  // Builds a block of length + 91 bytes: the string (each character cut to 7
  // bits) as the ASCII part with its zero, an empty Unicode part and an empty
  // ScriptCode part. Returns 0, or -1 with a logged error for a null string
  // (the tag is then unchanged) or a failed allocation.
  int setDesc(const char* text);

  // ASCII part. asciiCount includes the terminating zero. asciiText is always
  // zero-terminated: when the part holds no zero the characters are returned
  // from a terminated copy owned by the tag, valid until the next call of
  // asciiText or the tag's destruction. An empty part reads as "".
  uint32_t asciiCount() const;
  const char* asciiText() const;

  // Unicode part: language code, count m and the m big-endian 16-bit units.
  uint32_t unicodeLanguage() const;
  uint32_t unicodeCount() const;
  const uint8_t* unicodeText() const;

  // ScriptCode part: code, count (0..67) and the text bytes (not terminated;
  // read at most scriptCodeCount bytes).
  uint16_t scriptCodeCode() const;
  uint8_t scriptCodeCount() const;
  const uint8_t* scriptCodeText() const;

 private:
  struct Parts;
  Parts parts() const;

  mutable char* scratch_;  // terminated copy of an ASCII part without a zero
};

#endif
