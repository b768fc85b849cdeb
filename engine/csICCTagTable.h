#ifndef CSICCTAGTABLE_H
#define CSICCTAGTABLE_H

// The profile's ordered list of tag objects (the "tagTable" of the messages).
//
// Slots: an array of `capacity` pointers to owned tags; occupied slots are
// contiguous from slot 0 and the first null slot ends the list, so the number
// of tags is the number of leading non-null slots. A new table has capacity 0
// and no array.
//
// The table never takes a caller's tag: adding or replacing stores a new object
// made by tagFactory from the given tag's signature, size and data block, so
// the caller keeps and deletes its own object. Pointers returned by tagAt and
// findTag are borrowed and stay valid until that slot is replaced or removed.
// Look-ups compare the raw signature word and the first match wins.
//
// Every failure records one log entry and returns -1 (or null).

#include <cstddef>
#include <cstdint>

#include "csICCCodec.h"
#include "csICCTag.h"

class csICCTagTable {
 public:
  // Offset of the tag count in a profile, and the size of a directory entry.
  static constexpr uint32_t DIRECTORY_OFFSET = 128;
  static constexpr uint32_t ENTRY_SIZE = 12;
  // Slots added when the array is full.
  static constexpr unsigned GROW_BY = 8;

  csICCTagTable();
  virtual ~csICCTagTable();
  csICCTagTable(const csICCTagTable&) = delete;
  csICCTagTable& operator=(const csICCTagTable&) = delete;

  // Reads the directory of the profile that starts at `profile` and makes one
  // tag per entry, in directory order (duplicates included). The profile is
  // `length` bytes long: the directory must lie inside it, and every entry's
  // block must satisfy offset < length and size <= length - offset ("bad
  // tagtable" otherwise). Nothing is read past `length`. Whatever the table
  // held before is dropped; a failure leaves it empty. Returns 0 or -1.
  int setFromMemory(const uint8_t* profile, size_t length);
  // The same, with the length taken from the profile's size field (offset 0),
  // which is trusted as the block's length.
  int setFromMemory(const uint8_t* profile);

  // Number of tags (leading occupied slots) and number of slots.
  int numberOfTags() const;
  unsigned capacity() const { return capacity_; }

  // The tag at `index`, or null when index is not below numberOfTags().
  csICCTag* tagAt(int index) const;
  bool hasTag(icSig signature) const;
  // The first tag with that signature, or null; the table keeps ownership.
  csICCTag* findTag(icSig signature) const;
  // The index of the first tag with that signature, or -1.
  int tagIndex(icSig signature) const;

  // True if i equals j, or both tags have equal sizes and byte-identical data
  // blocks; false if either index is not below numberOfTags().
  bool sameData(int i, int j) const;
  // The same for the tags found under two signatures (false if one is
  // missing). (Named apart from sameData: signatures and indices are both
  // 32-bit integers, and an overload would pick silently.)
  bool sameDataBySignature(icSig a, icSig b) const;

  // Stores a factory copy of `tag`; fails with "duplicate tag" when a tag with
  // its signature is present. A full array grows by GROW_BY slots.
  int addTag(const csICCTag* tag);
  // Replaces the tag with signature `signature` by a copy of `tag` (whose
  // signature becomes `signature`), in the same position; the type signatures
  // must agree ("tag mismatch").
  int replaceTag(icSig signature, const csICCTag* tag);
  // Replaces the tag at `index` by a copy of `tag`, without a type check.
  int replaceTagAt(int index, const csICCTag* tag);
  // replaceTag when a tag with tag's signature exists, otherwise a warning and
  // addTag.
  int replaceOrAddTag(const csICCTag* tag);
  // Deletes the tag at `index` and moves the later ones down.
  int removeTagAt(int index);

  // Builds header space (bytes 0..127, zero, for the caller), directory and
  // data area for writing. Blocks that are byte-identical to an earlier one
  // are stored once and shared; every block starts on a 4-byte boundary and is
  // padded with zeros to the next one; empty blocks (size 0) share one offset,
  // inside the file (after the last block with data, four zero bytes are
  // added for them), so the result reads back. On success *block points to a new block
  // of *size bytes allocated with std::malloc (free it with std::free).
  int assembleBody(uint8_t** block, uint32_t* size);

 private:
  void clear();
  // Makes room for one more tag; returns false (logged) when that fails.
  bool ensureFreeSlot();

  unsigned capacity_;
  csICCTag** slots_;
};

#endif
