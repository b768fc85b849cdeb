#ifndef CSICCTEXTTAG_H
#define CSICCTEXTTAG_H

// Tag of type "text": 7-bit ASCII characters from offset 8, normally ending
// with a zero byte inside the block.
//
// The block stays in file form. A block made by the tag factory is not
// checked, so it may lack the terminating zero; text() still always returns a
// terminated string that ends inside readable memory (see below).

#include <cstddef>
#include <cstdint>

#include "csICCTag.h"

class csICCtextTag : public csICCTag {
 public:
  // Signature 0 and a block holding `text` (see setText).
  explicit csICCtextTag(const char* text);
  csICCtextTag(icSig signature, const char* text);
  // Tag factory: copies the block, checks nothing.
  csICCtextTag(icSig signature, uint32_t size, const uint8_t* data);
  csICCtextTag(const csICCtextTag& other);
  // Takes the other tag's signature and rebuilds the block from its text; a
  // tag without data makes this one empty too.
  csICCtextTag& operator=(const csICCtextTag& other);
  ~csICCtextTag() override;

  // The characters at offset 8 as a zero-terminated string, or null when the
  // tag has no data. A block shorter than 9 bytes reads as "". When the block
  // has no zero after offset 8 the characters up to its end are returned from
  // a terminated copy owned by the tag; that copy stays valid until the next
  // call of text() or the tag's destruction.
  const char* text() const;
  // Number of characters text() returns, never reaching past the block.
  size_t textLength() const;

  // Replaces the block with "text", 4 zero bytes and the string with its
  // zero (size = length + 9). Returns 0, or -1 with a logged error for a null
  // string (the tag is then unchanged) or a failed allocation.
  int setText(const char* text);

 private:
  mutable char* scratch_;  // terminated copy for blocks without a zero
};

// A zero-terminated view of `avail` characters: `chars` itself when a zero
// lies among them, otherwise a terminated copy held in `scratch` (freed and
// replaced at each such call; the caller owns it). Returns "" when the copy
// cannot be allocated (logged).
const char* terminatedText(const uint8_t* chars, size_t avail, char*& scratch);

#endif
