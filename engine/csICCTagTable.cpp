#include "csICCTagTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "csICCLog.h"

namespace {

// The type signature of a tag, or 0 when its block is shorter than four bytes
// (a tag read from a zero-size directory entry has no data).
icSig typeOf(const csICCTag* tag) {
  return (tag->data() && tag->size() >= 4) ? readSig(tag->data()) : 0;
}

bool sameBlock(const csICCTag* a, const csICCTag* b) {
  if (a == b) return true;
  if (a->size() != b->size()) return false;
  if (a->size() == 0) return true;
  if (!a->data() || !b->data()) return a->data() == b->data();
  return std::memcmp(a->data(), b->data(), a->size()) == 0;
}

// A factory copy of `tag`, or null (logged). A copy whose block could not be
// allocated is refused as out of memory rather than kept without its data.
csICCTag* copyOf(const csICCTag* tag) {
  // A lut16 tag that has been evaluated holds its tables in host order, while
  // the factory reads a block as file bytes: turn the source back first (its
  // entry operations honour either order, so the caller sees no change).
  const_cast<csICCTag*>(tag)->prepareForWrite();
  csICCTag* copy = tagFactory(tag->signature(), tag->size(), tag->data());
  if (!copy) return nullptr;
  if (tag->size() > 0 && copy->data() == nullptr) {
    logError("out of memory", "could not copy tag '%4s' (%u bytes)", SigText(tag->signature()).text,
             tag->size());
    delete copy;
    return nullptr;
  }
  return copy;
}

}  // namespace

csICCTagTable::csICCTagTable() : capacity_(0), slots_(nullptr) {}

csICCTagTable::~csICCTagTable() { clear(); }

void csICCTagTable::clear() {
  if (slots_) {
    for (unsigned i = 0; i < capacity_; ++i) delete slots_[i];
    delete[] slots_;
  }
  slots_ = nullptr;
  capacity_ = 0;
}

int csICCTagTable::setFromMemory(const uint8_t* profile) {
  if (!profile) {
    logFatal("null pointer", "tagTable setFromMemory called with null pointer");
    return -1;
  }
  return setFromMemory(profile, readU32(profile));
}

int csICCTagTable::setFromMemory(const uint8_t* profile, size_t length) {
  clear();
  if (!profile) {
    logFatal("null pointer", "tagTable setFromMemory called with null pointer");
    return -1;
  }
  // Offsets and sizes are 32-bit: nothing past 4 GiB can be addressed anyway.
  const uint32_t P = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(length);
  const uint32_t dirStart = DIRECTORY_OFFSET + 4;
  if (P < dirStart) {
    logError("bad tagtable", "profile of %u bytes is too short to hold a tag count", P);
    return -1;
  }
  const uint32_t n = readU32(profile + DIRECTORY_OFFSET);
  if (n > (P - dirStart) / ENTRY_SIZE) {
    logError("bad tagtable", "tag count %u needs a directory of %llu bytes, larger than profile %u",
             n, 4ull + 12ull * n, P);
    return -1;
  }

  csICCTag** slots = new (std::nothrow) csICCTag*[n]();
  if (!slots) {
    logError("out of memory", "failed to allocate tag list (%u entries)", n);
    return -1;
  }

  // First pass: every block must lie inside the profile.
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* entry = profile + dirStart + ENTRY_SIZE * i;
    const uint32_t offset = readU32(entry + 4);
    const uint32_t size = readU32(entry + 8);
    if (offset >= P || size > P - offset) {
      logError("bad tagtable", "tag '%4s' offset %u, size %u larger than profile %u",
               SigText(readSig(entry)).text, offset, size, P);
      delete[] slots;
      return -1;
    }
  }

  // Second pass: one tag object per entry, in directory order.
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* entry = profile + dirStart + ENTRY_SIZE * i;
    const icSig signature = readSig(entry);
    const uint32_t offset = readU32(entry + 4);
    const uint32_t size = readU32(entry + 8);
    logInfo("added tag", "found tag '%4s' size %u", SigText(signature).text, size);
    csICCTag* tag = tagFactory(signature, size, profile + offset);
    if (tag && size > 0 && tag->data() == nullptr) {
      logError("out of memory", "could not copy tag '%4s' (%u bytes)", SigText(signature).text,
               size);
      delete tag;
      tag = nullptr;
    }
    if (!tag) {
      for (uint32_t j = 0; j < i; ++j) delete slots[j];
      delete[] slots;
      return -1;
    }
    slots[i] = tag;
  }

  slots_ = slots;
  capacity_ = n;
  return 0;
}

int csICCTagTable::numberOfTags() const {
  if (!slots_) return 0;
  unsigned n = 0;
  while (n < capacity_ && slots_[n]) ++n;
  return static_cast<int>(n);
}

csICCTag* csICCTagTable::tagAt(int index) const {
  // Occupied slots are contiguous from slot 0, so a slot that holds a tag is
  // below numberOfTags() and the first null slot ends the list: one look at
  // the slot answers without counting (callers walk the table with tagAt).
  if (index < 0 || unsigned(index) >= capacity_) return nullptr;
  return slots_[index];
}

int csICCTagTable::tagIndex(icSig signature) const {
  const int n = numberOfTags();
  for (int i = 0; i < n; ++i)
    if (slots_[i]->signature() == signature) return i;
  return -1;
}

bool csICCTagTable::hasTag(icSig signature) const { return tagIndex(signature) >= 0; }

csICCTag* csICCTagTable::findTag(icSig signature) const {
  const int i = tagIndex(signature);
  return i < 0 ? nullptr : slots_[i];
}

bool csICCTagTable::sameData(int i, int j) const {
  const int n = numberOfTags();
  if (i < 0 || j < 0 || i >= n || j >= n) return false;
  if (i == j) return true;
  return sameBlock(slots_[i], slots_[j]);
}

bool csICCTagTable::sameDataBySignature(icSig a, icSig b) const {
  const int i = tagIndex(a);
  const int j = tagIndex(b);
  if (i < 0 || j < 0) return false;
  return sameData(i, j);
}

bool csICCTagTable::ensureFreeSlot() {
  const unsigned n = static_cast<unsigned>(numberOfTags());
  if (slots_ && n < capacity_) return true;
  // The count must stay a positive int (indices are ints).
  if (capacity_ > 0x7FFFFFFFu - GROW_BY) {
    logError("out of memory", "expand tag list failed (with %u entries)", capacity_);
    return false;
  }
  const unsigned newCapacity = capacity_ + GROW_BY;
  csICCTag** grown = new (std::nothrow) csICCTag*[newCapacity]();
  if (!grown) {
    logError("out of memory", "expand tag list failed (with %u entries)", capacity_);
    return false;
  }
  unsigned k = 0;
  for (unsigned i = 0; i < capacity_; ++i)
    if (slots_[i]) grown[k++] = slots_[i];
  delete[] slots_;
  slots_ = grown;
  capacity_ = newCapacity;
  return true;
}

int csICCTagTable::addTag(const csICCTag* tag) {
  if (!tag) {
    logFatal("null pointer", "addTag called with null pointer");
    return -1;
  }
  if (hasTag(tag->signature())) {
    logError("duplicate tag", "tried to add another tag '%4s'", SigText(tag->signature()).text);
    return -1;
  }
  if (!ensureFreeSlot()) return -1;
  csICCTag* copy = copyOf(tag);
  if (!copy) return -1;
  slots_[numberOfTags()] = copy;
  return 0;
}

int csICCTagTable::replaceTag(icSig signature, const csICCTag* tag) {
  if (!tag) {
    logFatal("null pointer", "replaceTag called with null pointer");
    return -1;
  }
  const int index = tagIndex(signature);
  if (index < 0) {
    logError("tag not found", "tried to replace tag '%4s', which cannot be found",
             SigText(signature).text);
    return -1;
  }
  csICCTag* found = slots_[index];
  if (typeOf(tag) != typeOf(found)) {
    logError("tag mismatch",
             "tried to replace tag '%4s' (type '%4s') with a '%4s' (wrong type '%4s')",
             SigText(tag->signature()).text, SigText(typeOf(tag)).text,
             SigText(found->signature()).text, SigText(typeOf(found)).text);
    return -1;
  }
  // Copy first: `tag` may be the found tag itself.
  csICCTag* copy = copyOf(tag);
  if (!copy) return -1;
  copy->setSignature(signature);
  delete found;
  slots_[index] = copy;
  return 0;
}

int csICCTagTable::replaceOrAddTag(const csICCTag* tag) {
  if (!tag) {
    logFatal("null pointer", "replaceOrAddTag called with null pointer");
    return -1;
  }
  if (hasTag(tag->signature())) return replaceTag(tag->signature(), tag);
  logWarning("tag not found",
             "tried to replace tag '%4s', which cannot be found. Adding tag instead",
             SigText(tag->signature()).text);
  return addTag(tag);
}

int csICCTagTable::replaceTagAt(int index, const csICCTag* tag) {
  if (!tag) {
    logFatal("null pointer", "replaceTagAt called with null pointer");
    return -1;
  }
  const int n = numberOfTags();
  if (index < 0 || index >= n) {
    logError("index out of bounds", "tried to replace tag index %d of %d", index, n);
    return -1;
  }
  csICCTag* copy = copyOf(tag);
  if (!copy) return -1;
  delete slots_[index];
  slots_[index] = copy;
  return 0;
}

int csICCTagTable::removeTagAt(int index) {
  const int n = numberOfTags();
  if (index < 0 || index >= n) {
    logError("index out of bounds", "tried to replace tag index %d of %d", index, n);
    return -1;
  }
  delete slots_[index];
  for (int i = index; i + 1 < n; ++i) slots_[i] = slots_[i + 1];
  slots_[n - 1] = nullptr;
  return 0;
}

int csICCTagTable::assembleBody(uint8_t** block, uint32_t* size) {
  if (!block || !size) {
    logFatal("null pointer", "assembleBody called with null pointer");
    return -1;
  }
  *block = nullptr;
  *size = 0;
  if (!slots_) {
    logError("no profile data", "tried to write a profile without tag list (null pointer)");
    return -1;
  }
  if (capacity_ == 0) logWarning("empty profile", "tried to write a profile with empty tag list");

  const uint32_t n = static_cast<uint32_t>(numberOfTags());
  const uint64_t dirBytes = 4ull + uint64_t(ENTRY_SIZE) * n;

  // Blocks are compared and copied in file form: tags that hold a decoded
  // byte order turn it back first (lut16).
  for (uint32_t i = 0; i < n; ++i) slots_[i]->prepareForWrite();

  uint8_t* directory = new (std::nothrow) uint8_t[dirBytes];
  uint32_t* offsets = new (std::nothrow) uint32_t[n + 1];
  bool* shared = new (std::nothrow) bool[n + 1];
  if (!directory || !offsets || !shared) {
    logError("out of memory", "failed to allocate tag table (%llu bytes)",
             static_cast<unsigned long long>(dirBytes));
    delete[] directory;
    delete[] offsets;
    delete[] shared;
    return -1;
  }

  writeU32(directory, n);
  uint64_t end = DIRECTORY_OFFSET + dirBytes;
  bool tooLarge = false;
  for (uint32_t i = 0; i < n && !tooLarge; ++i) {
    const csICCTag* tag = slots_[i];
    shared[i] = false;
    uint64_t offset = end;
    for (uint32_t j = 0; j < i; ++j) {
      if (sameBlock(slots_[j], tag)) {
        offset = offsets[j];
        shared[i] = true;
        break;
      }
    }
    const uint64_t tagEnd = offset + ((uint64_t(tag->size()) + 3u) & ~uint64_t(3));
    if (tagEnd > 0xFFFFFFFFu) {
      tooLarge = true;
      break;
    }
    offsets[i] = static_cast<uint32_t>(offset);
    uint8_t* entry = directory + 4 + ENTRY_SIZE * i;
    writeSig(entry, tag->signature());
    writeU32(entry + 4, offsets[i]);
    writeU32(entry + 8, tag->size());
    if (tagEnd > end) end = tagEnd;
  }
  // An empty block has no bytes, but a reader wants every offset inside the
  // file: one placed after the last block with data gets four bytes of
  // padding to lie in.
  for (uint32_t i = 0; i < n && !tooLarge; ++i) {
    if (offsets[i] < end) continue;
    end += 4;
    tooLarge = end > 0xFFFFFFFFu;
    break;
  }
  if (tooLarge) {
    logError("could not create profile", "tag data of more than 4 GiB cannot be written");
    delete[] directory;
    delete[] offsets;
    delete[] shared;
    return -1;
  }

  uint8_t* out = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(end), 1));
  if (!out) {
    logError("out of memory", "failed to allocate profile (%llu bytes)",
             static_cast<unsigned long long>(end));
    delete[] directory;
    delete[] offsets;
    delete[] shared;
    return -1;
  }
  std::memcpy(out + DIRECTORY_OFFSET, directory, dirBytes);
  // The padding after each block is already zero (calloc).
  for (uint32_t i = 0; i < n; ++i) {
    const csICCTag* tag = slots_[i];
    if (!shared[i] && tag->size() > 0 && tag->data())
      std::memcpy(out + offsets[i], tag->data(), tag->size());
  }
  delete[] directory;
  delete[] offsets;
  delete[] shared;

  *block = out;
  *size = static_cast<uint32_t>(end);
  return 0;
}
