/*
 * Keeps a text tag as its raw file block: 4 signature bytes, 4 zero bytes, then the characters
 * from offset 8. setText builds a new block that is terminated by a zero byte. text() and
 * textLength() read the block back without going past size_. When a factory-made block lacks a
 * zero, text() hands out a terminated copy held in scratch_, which the destructor frees.
 */
#include "csICCtextTag.h"

#include <cstring>
#include <new>

#include "csICCLog.h"

namespace {
constexpr uint32_t TEXT_OFFSET = 8;
const char EMPTY_TEXT[] = "";
}  // namespace

csICCtextTag::csICCtextTag(const char* text) : csICCTag(), scratch_(nullptr) { setText(text); }

csICCtextTag::csICCtextTag(icSig signature, const char* text) : csICCTag(), scratch_(nullptr) {
  signature_ = signature;
  setText(text);
}

csICCtextTag::csICCtextTag(icSig signature, uint32_t size, const uint8_t* data)
    : csICCTag(signature, size, data), scratch_(nullptr) {}

// The copy starts with no scratch copy of its own; sharing the other tag's pointer would free it
// twice.
csICCtextTag::csICCtextTag(const csICCtextTag& other) : csICCTag(other), scratch_(nullptr) {}

csICCtextTag& csICCtextTag::operator=(const csICCtextTag& other) {
  if (this == &other) return *this;
  signature_ = other.signature_;
  // t may point into the other tag's scratch copy; that copy stays valid here because setText only
  // replaces this tag's block.
  const char* t = other.text();
  if (t)
    setText(t);
  else
    setData(0, nullptr);
  return *this;
}

csICCtextTag::~csICCtextTag() { delete[] scratch_; }

size_t csICCtextTag::textLength() const {
  if (!data_ || size_ <= TEXT_OFFSET) return 0;
  const uint8_t* begin = data_ + TEXT_OFFSET;
  const size_t avail = size_ - TEXT_OFFSET;
  // Stops at the first zero: characters "ab", 0, "cd" give 2.
  const void* zero = std::memchr(begin, 0, avail);
  return zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - begin) : avail;
}

const char* terminatedText(const uint8_t* chars, size_t avail, char*& scratch) {
  if (avail == 0) return EMPTY_TEXT;
  // A zero among the characters means the block itself already holds a terminated string.
  if (std::memchr(chars, 0, avail)) return reinterpret_cast<const char*>(chars);
  // Freeing the previous copy invalidates any pointer an earlier call returned.
  delete[] scratch;
  scratch = new (std::nothrow) char[avail + 1];
  if (!scratch) {
    logError("out of memory", "no memory for a copy of a text of %zu characters", avail);
    return EMPTY_TEXT;
  }
  std::memcpy(scratch, chars, avail);
  scratch[avail] = 0;
  return scratch;
}

const char* csICCtextTag::text() const {
  if (!data_) return nullptr;
  if (size_ <= TEXT_OFFSET) return EMPTY_TEXT;
  return terminatedText(data_ + TEXT_OFFSET, size_ - TEXT_OFFSET, scratch_);
}

int csICCtextTag::setText(const char* text) {
  if (!text) {
    logError("null pointer", "setText(const char*) called with null pointer");
    return -1;
  }
  const size_t len = std::strlen(text);
  // Keeps length + 9 within uint32_t, the type of size_.
  if (len > UINT32_MAX - TEXT_OFFSET - 1) {
    logError("out of memory", "setText: text of %zu characters does not fit a tag", len);
    return -1;
  }
  const uint32_t size = static_cast<uint32_t>(len) + TEXT_OFFSET + 1;
  uint8_t* block = new (std::nothrow) uint8_t[size];
  if (!block) {
    logError("out of memory", "setText: cannot allocate %u bytes", size);
    return -1;
  }
  writeSig(block, makeSig("text"));
  writeU32(block + 4, 0);
  // Copies the terminating zero too, so the block ends with it.
  std::memcpy(block + TEXT_OFFSET, text, len + 1);
  delete[] data_;
  data_ = block;
  size_ = size;
  return 0;
}
