#ifndef GAMUTRY_TESTS_REGRESSCORPUS_H
#define GAMUTRY_TESTS_REGRESSCORPUS_H

// The committed fuzz findings (findings/findings.txt) and the tag blocks of a
// profile, for the regression tests and the corpus writer.

#include <string>
#include <vector>

#include "MalformedProfiles.h"

namespace regress {

struct Finding {
  std::string file;  // path of the input
  bool isTag;        // a tag data block, not a profile
  Expectation expect;
};

// Reads the manifest in `folder`; an unreadable manifest gives no findings.
std::vector<Finding> findings(const std::string& folder);

Bytes readFile(const std::string& path);

// The data blocks a profile's directory names, each cut to the profile's
// bounds (a directory that runs past the end gives the entries that fit).
std::vector<Bytes> tagBlocks(const Bytes& profile);

}  // namespace regress

#endif
