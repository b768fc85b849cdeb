/*
 * Reads and edits a localized-string block kept in its file form. The accessors read the header
 * and records straight from the data block and bound each read by the block size. measure and the
 * checking constructor size a block taken from a larger buffer. The edits first confirm with
 * editable that the records and strings lie where they claim. They then grow or shrink the block
 * through reserve, shift the string storage by one record size, and rewrite every stored offset,
 * because offsets count from the block start. capacity_, capacityBlock_ and capacitySize_ remember
 * how much memory the current block really has, so that reserve can skip reallocating.
 */
#include "csICCmlucTag.h"

#include <cassert>
#include <cstring>
#include <new>

#include "csICCLog.h"

namespace {

// reserve keeps a block only while its spare room stays at or below this; larger slack is handed
// back by reallocating.
constexpr uint32_t SLACK_LIMIT = 4095;  // bytes of unused capacity kept by reserve

// Record field offsets within a record.
constexpr uint32_t LANGUAGE = 0, COUNTRY = 2, LENGTH = 4, OFFSET = 8;

// Reads records and strings without bounds checks, so it is only called after editable has
// confirmed that every record and non-empty string lies inside the block. It returns the first
// record whose string has the same length and bytes.
const uint8_t* findSharedString(const uint8_t* data, uint32_t records, uint32_t recSize,
                                uint32_t length, const uint8_t* bytes) {
  for (uint32_t i = 0; i < records; ++i) {
    const uint8_t* rec = data + csICCmlucTag::HEADER_SIZE + uint64_t(recSize) * i;
    if (readU32(rec + LENGTH) != length) continue;
    if (std::memcmp(data + readU32(rec + OFFSET), bytes, length) == 0) return rec;
  }
  return nullptr;
}

}  // namespace

csICCmlucTag::csICCmlucTag(icSig signature, uint32_t size, const uint8_t* data)
    : csICCTag(signature, size, data), capacity_(0), capacityBlock_(nullptr), capacitySize_(0) {
  // A copied block has exactly its size as capacity.
  setCapacity(size_);
}

csICCmlucTag::csICCmlucTag(const uint8_t* block, uint32_t available)
    : csICCTag(), capacity_(0), capacityBlock_(nullptr), capacitySize_(0) {
  uint32_t length = 0;
  // On a failed measure the tag keeps no data, so numberOfRecords and the other accessors read as
  // 0.
  if (!measure(block, available, &length)) return;
  csICCTag::setData(length, block);
  if (!data_) {
    logError("out of memory", "cannot allocate %u bytes for mluc tag", length);
    return;
  }
  // The signature comes from the block's own type field rather than from a caller.
  signature_ = readSig(data_);
  setCapacity(size_);
}

csICCmlucTag::csICCmlucTag(const csICCmlucTag& other)
    : csICCTag(other), capacity_(0), capacityBlock_(nullptr), capacitySize_(0) {
  // The copy owns a block of exactly size_ bytes, whatever spare room the source had.
  setCapacity(size_);
}

csICCmlucTag& csICCmlucTag::operator=(const csICCmlucTag& other) {
  if (this != &other) {
    csICCTag::operator=(other);
    setCapacity(size_);
  }
  return *this;
}

csICCmlucTag::~csICCmlucTag() = default;

void csICCmlucTag::setData(uint32_t size, const uint8_t* data) {
  csICCTag::setData(size, data);
  setCapacity(size_);
}

void csICCmlucTag::setCapacity(uint32_t capacity) {
  // Records which block and size the capacity belongs to. capacity() trusts capacity_ only while
  // both still match.
  capacity_ = capacity;
  capacityBlock_ = data_;
  capacitySize_ = size_;
}

uint32_t csICCmlucTag::capacity() const {
  // If the base class replaced or resized the block without going through setCapacity, the extra
  // capacity is forgotten and only size_ is reported.
  if (data_ && data_ == capacityBlock_ && size_ == capacitySize_) return capacity_;
  return size_;
}

bool csICCmlucTag::measure(const uint8_t* block, uint32_t available, uint32_t* length) {
  if (!block || !length) {
    logFatal("null pointer", "csICCmlucTag::measure called with null pointer");
    return false;
  }
  // The type check runs only when 4 bytes can be read. A shorter buffer falls through to the
  // header-size refusal below.
  if (available >= 4 && readSig(block) != makeSig("mluc")) {
    logError("wrong tag type", "tag type is not 'mluc' but'%c%c%c%c'", block[0], block[1], block[2],
             block[3]);
    return false;
  }
  if (available < HEADER_SIZE) {
    logError("corrupt tag data", "mluc tag needs %u header bytes, the tag buffer holds %u",
             HEADER_SIZE, available);
    return false;
  }
  const uint32_t records = readU32(block + 8);
  const uint32_t recSize = readU32(block + 12);
  // Counted in 64 bits: a count and record size each near 2^32 would wrap in 32 bits and pass the
  // check.
  const uint64_t recordsEnd = uint64_t(records) * recSize + HEADER_SIZE;
  if (recordsEnd > available) {
    logError("corrupt tag data", "mluc tag with %d records (size %d) is larger than tag buffer",
             static_cast<int>(records), static_cast<int>(recSize));
    return false;
  }
  // Zero records with any record size is accepted, since no record is read.
  if (records > 0 && recSize < RECORD_SIZE) {
    logError("corrupt tag data", "mluc record size %u is smaller than %u bytes", recSize,
             RECORD_SIZE);
    return false;
  }
  // The loop is bounded by the buffer: r s + 16 <= available.
  uint64_t end = recordsEnd;
  for (uint32_t i = 0; i < records; ++i) {
    const uint8_t* rec = block + HEADER_SIZE + uint64_t(recSize) * i;
    const uint64_t len = readU32(rec + LENGTH);
    // An empty string's offset is not checked and does not extend the length.
    if (len == 0) continue;
    // Example: a string at offset 40 with 10 bytes ends at 50. If records end at 28, the measured
    // length becomes 50.
    const uint64_t stringEnd = readU32(rec + OFFSET) + len;
    if (stringEnd > available) {
      logError("corrupt tag data",
               "mluc string %u (offset %u, length %u) is larger than tag buffer (%u bytes)", i,
               readU32(rec + OFFSET), readU32(rec + LENGTH), available);
      return false;
    }
    if (stringEnd > end) end = stringEnd;
  }
  *length = static_cast<uint32_t>(end);
  return true;
}

uint32_t csICCmlucTag::numberOfRecords() const {
  // Without 16 header bytes there is no count to read, and 0 makes every loop over records empty.
  return data_ && size_ >= HEADER_SIZE ? readU32(data_ + 8) : 0;
}

uint32_t csICCmlucTag::recordSize() const {
  return data_ && size_ >= HEADER_SIZE ? readU32(data_ + 12) : 0;
}

uint32_t csICCmlucTag::storageOffset() const {
  const uint64_t offset = uint64_t(numberOfRecords()) * recordSize() + HEADER_SIZE;
  // Saturates instead of wrapping, so a huge count from a damaged block yields an offset past any
  // block rather than a small one.
  return offset > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(offset);
}

const uint8_t* csICCmlucTag::record(uint32_t index) const {
  assert(index < numberOfRecords() && "index < numberOfRecords()");
  // Release builds skip the assertion, so the bound is tested again here.
  if (index >= numberOfRecords()) return nullptr;
  const uint32_t recSize = recordSize();
  if (recSize < RECORD_SIZE) return nullptr;
  const uint64_t start = HEADER_SIZE + uint64_t(recSize) * index;
  // A record must lie fully inside the block, even when the count claims more records.
  if (start + RECORD_SIZE > size_) return nullptr;
  return data_ + start;
}

uint16_t csICCmlucTag::languageCode(uint32_t index) const {
  const uint8_t* rec = record(index);
  return rec ? readU16(rec + LANGUAGE) : 0;
}

uint16_t csICCmlucTag::countryCode(uint32_t index) const {
  const uint8_t* rec = record(index);
  return rec ? readU16(rec + COUNTRY) : 0;
}

uint32_t csICCmlucTag::nameLength(uint32_t index) const {
  const uint8_t* rec = record(index);
  return rec ? readU32(rec + LENGTH) : 0;
}

uint32_t csICCmlucTag::nameOffset(uint32_t index) const {
  const uint8_t* rec = record(index);
  return rec ? readU32(rec + OFFSET) : 0;
}

const uint8_t* csICCmlucTag::nameData(uint32_t index) const {
  const uint8_t* rec = record(index);
  if (!rec) return nullptr;
  const uint64_t offset = readU32(rec + OFFSET);
  // Sum in 64 bits: an offset near 2^32 plus a length would wrap in 32 bits.
  if (offset + readU32(rec + LENGTH) > size_) return nullptr;
  return data_ + offset;
}

uint32_t csICCmlucTag::indexOf(uint16_t languageCode, uint16_t countryCode) const {
  const uint32_t recSize = recordSize();
  // recordSize() is 0 when the block has no header, so this return also guards the size_ -
  // HEADER_SIZE subtraction below.
  if (recSize < RECORD_SIZE) return INDEX_NOTFOUND;
  // Only records that lie within the block can match, whatever the count says.
  const uint64_t inBlock = (size_ - HEADER_SIZE) / recSize;
  const uint32_t records =
      numberOfRecords() < inBlock ? numberOfRecords() : static_cast<uint32_t>(inBlock);
  for (uint32_t i = 0; i < records; ++i) {
    const uint8_t* rec = data_ + HEADER_SIZE + uint64_t(recSize) * i;
    if (readU16(rec + LANGUAGE) == languageCode && readU16(rec + COUNTRY) == countryCode) return i;
  }
  return INDEX_NOTFOUND;
}

bool csICCmlucTag::editable(const char* operation) const {
  const char* problem = nullptr;
  // Editing needs the header, 12-byte records, a record array inside the block, and every
  // non-empty string in the storage after it.
  if (!data_ || size_ < HEADER_SIZE || readSig(data_) != makeSig("mluc")) {
    problem = "no mluc header";
  } else if (recordSize() != RECORD_SIZE) {
    // Edits write 12-byte records but move the storage by the block's record
    // size: a larger one only pads with garbage, and a huge one (read from a
    // damaged file) would make every edit allocate gigabytes.
    problem = "record size other than 12";
  } else if (uint64_t(numberOfRecords()) * recordSize() + HEADER_SIZE > size_) {
    problem = "records reach past the block";
  } else {
    const uint32_t storage = storageOffset();
    // Stops at the first problem found, so only one reason is logged.
    for (uint32_t i = 0; i < numberOfRecords() && !problem; ++i) {
      const uint64_t len = nameLength(i), offset = nameOffset(i);
      if (len != 0 && (offset < storage || offset + len > size_))
        problem = "a string lies outside the string storage";
    }
  }
  if (!problem) return true;
  logError("corrupt tag data", "mluc tag '%4s': %s refused, %s", SigText(signature_).text,
           operation, problem);
  return false;
}

int csICCmlucTag::reserve(uint32_t size) {
  const uint32_t target = size > size_ ? size : size_;
  const uint32_t cap = capacity();
  // Example: size_ 100, capacity 4196 and a target of 101 keep the block, with 4095 bytes of
  // slack. A target of 100 with capacity 4300 reallocates to 100.
  if (data_ && cap >= target && cap - target <= SLACK_LIMIT) return 0;
  // A tag without data asked for 0 bytes needs no allocation.
  if (target == 0) return 0;
  uint8_t* block = new (std::nothrow) uint8_t[target];
  if (!block) {
    // A shrink that fails to allocate is not an error, because the old block is still large
    // enough.
    if (data_ && cap >= target) return 0;  // could not give slack back; the block still serves
    logError("out of memory", "mluc tag: cannot allocate %u bytes", target);
    return -1;
  }
  // Only the used bytes are copied. The rest of the new block is uninitialised until an edit
  // writes it.
  if (data_) std::memcpy(block, data_, size_);
  delete[] data_;
  data_ = block;
  setCapacity(target);
  return 0;
}

int csICCmlucTag::addRecord(uint16_t languageCode, uint16_t countryCode, uint32_t length,
                            const uint8_t* bytes) {
  if (length > 0 && !bytes) {
    logFatal("null pointer", "csICCmlucTag::addRecord called with null pointer");
    return -1;
  }
  // Builds a 16-byte header with no records and a record size of 12, so an empty tag passes
  // editable.
  if (!data_) {
    uint8_t empty[HEADER_SIZE] = {0};
    writeSig(empty, makeSig("mluc"));
    writeU32(empty + 12, RECORD_SIZE);
    setData(HEADER_SIZE, empty);
    if (!data_) {
      logError("out of memory", "mluc tag: cannot allocate %u bytes", HEADER_SIZE);
      return -1;
    }
  }
  if (!editable("addRecord")) return -1;
  const bool exists = indexOf(languageCode, countryCode) != INDEX_NOTFOUND;
  // Release builds skip the assertion, so the duplicate is refused again below with a logged
  // error.
  assert(!exists && "indexOf(languageCode, countryCode) == INDEX_NOTFOUND");
  if (exists) {
    logError("duplicate record", "mluc tag already holds a record %c%c_%c%c", languageCode >> 8,
             languageCode & 0xFF, countryCode >> 8, countryCode & 0xFF);
    return -1;
  }
  const uint32_t records = numberOfRecords(), recSize = recordSize();
  // The record count would wrap to 0 on the next increment.
  if (records == 0xFFFFFFFFu) {
    logError("corrupt tag data", "mluc tag cannot hold another record");
    return -1;
  }

  // The caller's bytes may lie in this very block, which reserve may move.
  uint8_t* ownCopy = nullptr;
  // Only bytes that point into the current block are copied; reserve below may free that block.
  if (length > 0 && bytes >= data_ && bytes < data_ + size_) {
    ownCopy = new (std::nothrow) uint8_t[length];
    if (!ownCopy) {
      logError("out of memory", "mluc tag: cannot allocate %u bytes", length);
      return -1;
    }
    std::memcpy(ownCopy, bytes, length);
    bytes = ownCopy;
  }

  // Searched before anything moves, so the shared record's offset is read in the old layout and
  // shifted by recSize below.
  const uint8_t* shared =
      length > 0 ? findSharedString(data_, records, recSize, length, bytes) : nullptr;
  const uint32_t sharedOffset = shared ? readU32(shared + OFFSET) : 0;
  const uint32_t oldSize = size_;
  // A shared string adds only the record; a new string is appended at the end of the storage.
  const uint64_t newSize = uint64_t(oldSize) + recSize + (shared ? 0 : length);
  if (newSize > 0xFFFFFFFFu) {
    logError("corrupt tag data", "mluc tag would grow past 4 GiB");
    delete[] ownCopy;
    return -1;
  }
  if (reserve(static_cast<uint32_t>(newSize)) != 0) {
    delete[] ownCopy;
    return -1;
  }

  const uint32_t storage = storageOffset();
  // Opens a gap of one record at the end of the record array by sliding the whole string storage
  // up by recSize.
  std::memmove(data_ + storage + recSize, data_ + storage, oldSize - storage);
  std::memset(data_ + storage, 0, recSize);
  // Every existing offset moves by recSize. Example: one record whose string sits at 28..38 in a
  // 38-byte block. Adding a 6-byte string moves that string to 40..50, the new record goes at 28,
  // and its string at 50..56.
  for (uint32_t i = 0; i < records; ++i) {
    uint8_t* rec = data_ + HEADER_SIZE + uint64_t(recSize) * i;
    writeU32(rec + OFFSET, readU32(rec + OFFSET) + recSize);
  }
  writeU32(data_ + 8, records + 1);
  uint8_t* rec = data_ + storage;
  // oldSize + recSize is where the old storage end landed after the shift.
  const uint32_t offset = shared ? sharedOffset + recSize : oldSize + recSize;
  writeU16(rec + LANGUAGE, languageCode);
  writeU16(rec + COUNTRY, countryCode);
  writeU32(rec + LENGTH, length);
  writeU32(rec + OFFSET, offset);
  if (!shared && length > 0) std::memcpy(data_ + offset, bytes, length);
  size_ = static_cast<uint32_t>(newSize);
  // Keeps capacity() tied to this block; without it the changed size_ would make capacity() fall
  // back to size_.
  capacitySize_ = size_;
  delete[] ownCopy;
  return 0;
}

int csICCmlucTag::removeRecord(uint32_t index) {
  assert(index < numberOfRecords() && "index < numberOfRecords()");
  if (index >= numberOfRecords()) {
    logError("index out of bounds", "mluc: tried to remove record %u of %u", index,
             numberOfRecords());
    return -1;
  }
  if (!editable("removeRecord")) return -1;
  const uint32_t records = numberOfRecords(), recSize = recordSize();
  // Read before any record moves, in the old offsets.
  const uint32_t delOffset = nameOffset(index), delLength = nameLength(index);
  const uint64_t delEnd = uint64_t(delOffset) + delLength;

  // Keep the string when another record uses it, or when another string
  // overlaps it (cutting it out would corrupt the other one).
  bool usedElsewhere = delLength == 0;
  bool warned = false;
  for (uint32_t j = 0; j < records; ++j) {
    const uint32_t len = nameLength(j), offset = nameOffset(j);
    if (j == index || len == 0) continue;
    // The same offset and length means another record shares this string.
    if (offset == delOffset && len == delLength) {
      usedElsewhere = true;
    } else if ((offset >= delOffset && offset < delEnd) ||
               (offset < delOffset && uint64_t(offset) + len > delOffset)) {
      usedElsewhere = true;
      if (!warned) {
        logWarning("mluc strings overlap", "mluc tag contains overlapping string %i",
                   static_cast<int>(j));
        warned = true;
      }
    }
  }

  const uint32_t oldStorage = storageOffset();
  uint8_t* recordStart = data_ + HEADER_SIZE + uint64_t(recSize) * index;
  // Bytes of the records after index, which slide down over the removed record.
  const uint64_t recordsAfter = oldStorage - (HEADER_SIZE + uint64_t(recSize) * (index + 1));
  std::memmove(recordStart, recordStart + recSize, recordsAfter);
  const uint32_t remaining = records - 1;
  writeU32(data_ + 8, remaining);

  // cut is 0 when only the record goes and the storage only shifts by recSize.
  const uint32_t cut = usedElsewhere ? 0 : delLength;
  for (uint32_t j = 0; j < remaining; ++j) {
    uint8_t* rec = data_ + HEADER_SIZE + uint64_t(recSize) * j;
    const uint32_t offset = readU32(rec + OFFSET), len = readU32(rec + LENGTH);
    uint32_t moved;
    // Example: records at 40 (10 bytes) and 50 (6 bytes) in a 56-byte block. Removing the first
    // moves the second string from 50 to 50 - 10 - 12 = 28, and the block shrinks to 34 bytes.
    if (cut > 0 && offset >= delEnd) {
      moved = offset - delLength - recSize;
    } else if (cut > 0 && offset > delOffset) {
      assert(len == 0 && "nameLength(i) == 0");
      moved = delOffset - recSize;  // an empty string inside the removed one
    } else {
      assert((cut == 0 || offset != delOffset || len == 0) &&
             "nameOffset(i) != delOffset || nameLength(i) == 0");
      // Strings are assumed to lie at or above the old storage offset, which is at least recSize,
      // so the fallback to 0 only meets empty strings whose offsets were never checked.
      moved = offset >= recSize ? offset - recSize : 0;  // only empty strings sit that low
    }
    (void)len;
    writeU32(rec + OFFSET, moved);
  }

  if (cut == 0) {
    std::memmove(data_ + oldStorage - recSize, data_ + oldStorage, size_ - oldStorage);
    size_ -= recSize;
  } else {
    assert(delOffset >= storageOffset() + recSize && "delOffset >= storageOffset() + recSize");
    assert(size_ >= delEnd && "size() >= delOffset+delLength");
    // Moves the storage before the removed string down by one record, then the storage after it
    // down by the record plus the string.
    std::memmove(data_ + oldStorage - recSize, data_ + oldStorage, delOffset - oldStorage);
    std::memmove(data_ + delOffset - recSize, data_ + delEnd, size_ - delEnd);
    size_ -= recSize + delLength;
  }
  capacitySize_ = size_;
  // Hands memory back once the slack exceeds SLACK_LIMIT. A failed shrink still returns 0 from
  // reserve.
  reserve(size_);
  return 0;
}
