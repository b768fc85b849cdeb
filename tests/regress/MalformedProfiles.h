#ifndef GAMUTRY_TESTS_MALFORMEDPROFILES_H
#define GAMUTRY_TESTS_MALFORMEDPROFILES_H

// The regression corpus of broken profiles: a small well-formed CMYK output
// profile and, made from it, one damaged copy per way a file can be broken,
// each with the outcome a load must have.

#include <cstdint>
#include <string>
#include <vector>

namespace regress {

using Bytes = std::vector<uint8_t>;

struct Expectation {
  bool loads;
  // Refused: the title of the first error the load logs (its reason).
  // Loaded: a title that must appear in the log (a tag's complaint or a
  // warning); empty when nothing particular is logged.
  std::string title;
};

struct Case {
  std::string name;  // file name stem, unique
  Bytes bytes;
  Expectation expect;
};

// Position of one tag of the base profile.
struct TagPlace {
  std::string signature;
  uint32_t offset;
  uint32_t size;
};

// The well-formed base profile and where its tags are.
Bytes baseProfile(std::vector<TagPlace>* places = nullptr);

// Every damaged profile, in a fixed order. The base profile itself is the
// first case ("base", loads without an error).
std::vector<Case> malformedCases();

// Size of the oversized file made at test time (sparse, never committed).
constexpr uint64_t kHugeFileSize = 300ull * 1024 * 1024;

}  // namespace regress

#endif
