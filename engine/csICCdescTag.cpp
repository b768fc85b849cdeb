/*
 * Holds a textDescription block and reads its ASCII, Unicode and ScriptCode parts through parts().
 * On every call parts() recomputes each part's position and count from the current block and stops
 * at the first part that does not fit. A block comes unchecked from the tag factory, checked from
 * the constructor for embedded blocks, or freshly written by setDesc with only an ASCII part. No
 * accessor reads past size_, and scratch_ keeps the terminated ASCII copy until destruction.
 */
#include "csICCdescTag.h"

#include <cstring>
#include <new>

#include "csICCLog.h"
#include "csICCtextTag.h"

namespace {
constexpr uint64_t ASCII_OFFSET = 12;
constexpr uint64_t FIXED_SIZE = 90;  // everything but the ASCII and Unicode text
constexpr unsigned SCRIPTCODE_MAX = 67;
// Non-null empty results for absent parts, so the pointer accessors stay non-null for any tag with
// data.
const char EMPTY_TEXT[] = "";
const uint8_t EMPTY_UNITS[2] = {0, 0};
}  // namespace

// Where the three parts lie in the current block, each clipped to the block.
// All positions are 64-bit so that no count can wrap them.
struct csICCdescTag::Parts {
  uint32_t asciiCount = 0;
  bool unicodeHeader = false;  // language code readable
  uint32_t unicodeCount = 0;
  bool scriptCodeKnown = false;  // the counts before it are sound
  uint64_t scriptCodeOffset = 0;
};

// Each part is accepted only if it still fits after the previous one: with size 100 and n = 10 the
// ASCII part ends at 22, the language code at 26 and the Unicode count at 30, and m = 30 puts the
// ScriptCode at 20 + 10 + 60 = 90.
csICCdescTag::Parts csICCdescTag::parts() const {
  Parts p;
  const uint64_t size = data_ ? size_ : 0;
  if (size < ASCII_OFFSET) return p;
  const uint64_t n = readU32(data_ + 8);
  if (ASCII_OFFSET + n > size) return p;
  p.asciiCount = static_cast<uint32_t>(n);
  if (16 + n > size) return p;
  p.unicodeHeader = true;
  if (20 + n > size) return p;
  const uint64_t m = readU32(data_ + 16 + n);
  if (20 + n + 2 * m > size) return p;
  p.unicodeCount = static_cast<uint32_t>(m);
  p.scriptCodeKnown = true;
  p.scriptCodeOffset = 20 + n + 2 * m;
  return p;
}

csICCdescTag::csICCdescTag(const char* text) : csICCTag(), scratch_(nullptr) { setDesc(text); }

csICCdescTag::csICCdescTag(icSig signature, const char* text) : csICCTag(), scratch_(nullptr) {
  signature_ = signature;
  setDesc(text);
}

csICCdescTag::csICCdescTag(icSig signature, uint32_t size, const uint8_t* data)
    : csICCTag(signature, size, data), scratch_(nullptr) {}

csICCdescTag::csICCdescTag(const uint8_t* p, uint32_t available) : csICCTag(), scratch_(nullptr) {
  if (!p) {
    logFatal("null pointer", "csICCdescTag constructed from null pointer");
    return;
  }
  // available == 0 turns off every length check below, but not the type and ScriptCode count
  // checks.
  const bool checked = available != 0;
  if (checked && available < 4) {
    logError("corrupt tag data", "desc tag buffer of %u bytes holds no tag type", available);
    return;
  }
  if (readSig(p) != makeSig("desc")) {
    logError("wrong tag type", "tag type is not 'desc' but'%c%c%c%c'", p[0], p[1], p[2], p[3]);
    return;
  }
  if (checked && available < ASCII_OFFSET) {
    logError("corrupt tag data", "desc tag buffer of %u bytes holds no ASCII count", available);
    return;
  }
  const uint64_t n = readU32(p + 8);
  // n + 90 <= available also covers the Unicode count read at 16 + n, since 20 + n < 90 + n.
  if (checked && available < n + FIXED_SIZE) {
    logError("corrupt tag data", "ASCII count in desc tag %u is larger than tag buffer",
             static_cast<unsigned>(n));
    return;
  }
  const uint64_t m = readU32(p + 16 + n);
  const uint64_t total = n + 2 * m + FIXED_SIZE;
  if (checked && available < total) {
    logError("corrupt tag data", "Unicode count in desc tag %u is larger than tag buffer",
             static_cast<unsigned>(m));
    return;
  }
  // total can exceed 32 bits (a Unicode count near 2^32 makes 2m alone larger), which the 32-bit
  // size cannot hold; this check runs even when unchecked.
  if (total > UINT32_MAX) {
    logError("corrupt tag data", "desc tag of %llu bytes is too large",
             static_cast<unsigned long long>(total));
    return;
  }
  // The ScriptCode count byte at 22 + n + 2m lies inside the 90 + n + 2m bytes just bounded.
  const unsigned scriptCount = p[22 + n + 2 * m];
  if (scriptCount > SCRIPTCODE_MAX) {
    logError("corrupt tag data", "Scriptcode count in desc tag %u is larger than 67", scriptCount);
    return;
  }
  setData(static_cast<uint32_t>(total), p);
  if (!data_) {
    logError("out of memory", "cannot allocate %u bytes for desc tag",
             static_cast<unsigned>(total));
  }
}

// scratch_ is not copied; the copy makes its own terminated text when it is asked for one.
csICCdescTag::csICCdescTag(const csICCdescTag& other) : csICCTag(other), scratch_(nullptr) {}

csICCdescTag& csICCdescTag::operator=(const csICCdescTag& other) {
  if (this != &other) csICCTag::operator=(other);
  return *this;
}

csICCdescTag::~csICCdescTag() { delete[] scratch_; }

int csICCdescTag::setDesc(const char* text) {
  if (!text) {
    logError("null pointer", "setDesc(const char*) called with null pointer");
    return -1;
  }
  const size_t len = std::strlen(text);
  // Keeps len + 1 + 90 within uint32_t so that size cannot wrap.
  if (len > UINT32_MAX - FIXED_SIZE - 1) {
    logError("out of memory", "setDesc: text of %zu characters does not fit a tag", len);
    return -1;
  }
  // For example "Hi" gives n = 3 (two characters and the zero) and size 93.
  const uint32_t n = static_cast<uint32_t>(len) + 1;
  const uint32_t size = n + static_cast<uint32_t>(FIXED_SIZE);
  uint8_t* block = new (std::nothrow) uint8_t[size];
  if (!block) {
    logError("out of memory", "setDesc: cannot allocate %u bytes", size);
    return -1;
  }
  // The zero fill sets the Unicode language and count and the ScriptCode code and count to 0, and
  // terminates the ASCII text.
  std::memset(block, 0, size);
  writeSig(block, makeSig("desc"));
  writeU32(block + 8, n);
  for (size_t i = 0; i < len; ++i) block[ASCII_OFFSET + i] = static_cast<uint8_t>(text[i]) & 0x7F;
  // The old block is freed only once the new one exists, so a failed allocation leaves the tag
  // unchanged.
  delete[] data_;
  data_ = block;
  size_ = size;
  return 0;
}

uint32_t csICCdescTag::asciiCount() const { return parts().asciiCount; }

const char* csICCdescTag::asciiText() const {
  if (!data_) return nullptr;
  return terminatedText(data_ + ASCII_OFFSET, parts().asciiCount, scratch_);
}

uint32_t csICCdescTag::unicodeLanguage() const {
  const Parts p = parts();
  // The language code sits right after the ASCII part, at 12 + n; without room for it the result
  // is 0.
  return p.unicodeHeader ? readU32(data_ + ASCII_OFFSET + p.asciiCount) : 0;
}

uint32_t csICCdescTag::unicodeCount() const { return parts().unicodeCount; }

const uint8_t* csICCdescTag::unicodeText() const {
  if (!data_) return nullptr;
  const Parts p = parts();
  // Unicode text starts at 20 + n; a zero count yields two zero bytes instead of a position that
  // may lie at the block's end.
  return p.unicodeCount ? data_ + 20 + p.asciiCount : EMPTY_UNITS;
}

uint16_t csICCdescTag::scriptCodeCode() const {
  const Parts p = parts();
  if (!p.scriptCodeKnown || p.scriptCodeOffset + 2 > size_) return 0;
  return readU16(data_ + p.scriptCodeOffset);
}

uint8_t csICCdescTag::scriptCodeCount() const {
  const Parts p = parts();
  if (!p.scriptCodeKnown || p.scriptCodeOffset + 3 > size_) return 0;
  const uint8_t count = data_[p.scriptCodeOffset + 2];
  // A count above 67, or text that would run past the block, reads as 0; a count byte of 68, for
  // instance, gives 0.
  if (count > SCRIPTCODE_MAX || p.scriptCodeOffset + 3 + count > size_) return 0;
  return count;
}

const uint8_t* csICCdescTag::scriptCodeText() const {
  if (!data_) return nullptr;
  const Parts p = parts();
  // When no byte follows the count, a pointer to an empty string is returned instead of the
  // block's end.
  if (!p.scriptCodeKnown || p.scriptCodeOffset + 3 >= size_)
    return reinterpret_cast<const uint8_t*>(EMPTY_TEXT);
  return data_ + p.scriptCodeOffset + 3;
}
