#ifndef PROFILEMUTATOR_H
#define PROFILEMUTATOR_H

// Structure-aware mutation of ICC profiles for the profile fuzz targets
// (libFuzzer's LLVMFuzzerCustomMutator and LLVMFuzzerCustomCrossOver).
//
// A profile is read as its 128-byte header and its tag directory, each tag
// with a copy of its data block; the reading never trusts a count, an offset
// or a size (the directory must lie inside the input and hold at most
// MAX_TAGS entries; a block is clipped to the input, at most MAX_BLOCK
// bytes). Entries with the same offset and size share one block. A mutation
// changes one thing within that structure and writes the profile anew with
// consistent sizes and offsets (blocks 4-byte aligned after the directory,
// shared blocks written once, the header's size field the file's size); about
// one mutation in six then makes it deliberately inconsistent (a directory
// entry's offset or size off, the header size wrong, or the file cut at a tag
// boundary). Inputs that cannot be read this way, and one mutation in eight
// of those that can, get byte-level mutation of the whole input instead.
//
// Byte-level mutation is whatever the caller passes (LLVMFuzzerMutate in the
// targets), so that the class can be tested without the fuzzer runtime. The
// random choices come from the seed libFuzzer gives: the same input and
// seed give the same output.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

class ProfileMutator {
 public:
  static constexpr size_t HEADER_SIZE = 128;
  static constexpr uint32_t MAX_TAGS = 256;
  static constexpr size_t MAX_BLOCK = 4 * 1024 * 1024;

  // (data, size, maxSize) -> new size: mutates data in place, as LLVMFuzzerMutate.
  using ByteMutator = std::function<size_t(uint8_t*, size_t, size_t)>;

  struct Tag {
    uint32_t signature = 0;
    std::vector<uint8_t> data;
    // Index of an earlier tag whose block this one shares, or -1.
    int sharedWith = -1;
  };
  struct Profile {
    std::vector<uint8_t> header;  // HEADER_SIZE bytes
    std::vector<Tag> tags;
  };

  // The header and directory of data; false when there is no header, the tag
  // count exceeds MAX_TAGS or the directory does not fit the input.
  static bool parse(const uint8_t* data, size_t size, Profile* out);
  // The profile as a file: header (its size field set), count, directory,
  // the blocks in order, each once and 4-byte aligned.
  static std::vector<uint8_t> assemble(const Profile& profile);

  explicit ProfileMutator(ByteMutator byteMutate) : byteMutate_(std::move(byteMutate)) {}

  // LLVMFuzzerCustomMutator: the new size, at most maxSize.
  size_t mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed);
  // LLVMFuzzerCustomCrossOver: tags of the second profile moved into the
  // first (or the first's header over the second's tags); the new size, 0
  // when nothing was made.
  size_t crossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                   uint8_t* out, size_t maxOutSize, unsigned seed);

 private:
  // One mutation within the structure; false when it could not apply.
  bool mutateStructure(Profile* p);
  bool mutateTagBytes(Profile* p);
  bool mutateHeaderField(Profile* p);
  bool mutateTypeSignature(Profile* p);
  bool mutateDirectory(Profile* p);
  // Damage to an assembled file (offsets, sizes, truncation).
  void breakConsistency(const Profile& p, std::vector<uint8_t>* file);
  size_t byteLevel(uint8_t* data, size_t size, size_t maxSize);
  uint32_t pick(uint32_t n) { return n ? uint32_t(rng_() % n) : 0; }

  ByteMutator byteMutate_;
  std::minstd_rand rng_;
};

#endif
