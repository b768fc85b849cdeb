#ifndef CSICCPROFILE_H
#define CSICCPROFILE_H

// One ICC profile in memory: its 128 header bytes, its tag table
// and the channel counts of its data colour space and PCS (from csICCSpace,
// 0 for a signature not in the colour-space table, and 0 before a load).
//
// A profile is created empty, loaded once with setProfile, used and deleted.
// After a failed load it holds whatever step had been reached (a header copy,
// an empty table) and is safe to delete. The profile owns its tags; objects
// obtained from its table are not to be deleted by the caller.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "csICCProfileHeader.h"
#include "csICCTagTable.h"

class csICCProfile {
 public:
  // Files larger than this are refused before they are read (no real output
  // profile comes near it).
  static constexpr long MAX_FILE_SIZE = 256L * 1024 * 1024;
  // Header and tag count: the least a profile can be.
  static constexpr size_t MIN_SIZE = 132;

  // Header of a new profile (version 2.1.0, APPL, MSFT, acsp, D50, Qvrn, now),
  // empty tag table, both channel counts 0.
  csICCProfile();
  virtual ~csICCProfile();
  csICCProfile(const csICCProfile&) = delete;
  csICCProfile& operator=(const csICCProfile&) = delete;

  // Loads from a file opened for binary reading, from the start of the file
  // whatever its position; the position is moved, the file is not closed. The
  // file's length wins over the header's size field (a mismatch logs the
  // warning "wrong size in profile" and is corrected). Files above
  // MAX_FILE_SIZE are refused. Returns 0 or -1.
  int setProfile(FILE* file);
  // Loads from a block of `length` bytes that starts with a profile; nothing
  // past `length` is read. Data shorter than MIN_SIZE is refused before
  // anything is read from it. A size field that differs from `length` logs the
  // warning "wrong size in profile" and `length` is used instead, as for a
  // file. The block is copied, not kept. Returns 0 or -1.
  int setProfile(const uint8_t* data, size_t length);
  // Loads from a block whose length is taken from its own size field (trusted
  // as the block's length). Prefer the form with an explicit length.
  int setProfile(const uint8_t* data);

  // Assembles the whole profile into a new block (allocated with std::malloc;
  // the caller frees it with std::free) whose size is its own size field; for
  // version 4 and above the MD5 profile ID is computed and stored in the block
  // and in the header. `size`, when not null, receives the block's size.
  // Returns 0 or -1.
  int writeToMemory(uint8_t** block, uint32_t* size = nullptr);
  // Writes the whole profile to an open file. Returns 0 or -1.
  int write(FILE* file);

  // True when the profile has every tag its device class requires.
  bool isValid() const;

  const csICCProfileHeader& header() const { return header_; }
  csICCProfileHeader& header() { return header_; }
  const csICCTagTable& tagTable() const { return tagTable_; }
  csICCTagTable& tagTable() { return tagTable_; }
  int numColorChannels() const { return numColorChannels_; }
  int numPcsChannels() const { return numPcsChannels_; }

  // The MD5 profile ID of an assembled profile of `size` bytes: the digest of
  // the bytes with the flags (44..47), rendering intent (64..67) and profile ID
  // (84..99) fields taken as zero. `size` must be at least 128.
  static void computeProfileId(const uint8_t* profile, size_t size, uint8_t id[16]);

 private:
  csICCProfileHeader header_;
  csICCTagTable tagTable_;
  int numColorChannels_;
  int numPcsChannels_;
};

#endif
