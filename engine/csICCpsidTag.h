#ifndef CSICCPSIDTAG_H
#define CSICCPSIDTAG_H

// Profile sequence identifiers ("psid"): a count, one (offset, size) pair of
// uInt32 per record from offset 12, then the records. A record is a 16-byte
// profile ID followed by an mluc block naming the profile.

#include <cstdint>

#include "csICCTag.h"

class csICCpsidTag : public csICCTag {
 public:
  // Signature psid and a 12-byte block: "psid", reserved 0, count 2.
  csICCpsidTag();
  // Tag factory: copies the block, checks nothing.
  csICCpsidTag(icSig signature, uint32_t size, const uint8_t* data);
  csICCpsidTag(const csICCpsidTag& other);
  csICCpsidTag& operator=(const csICCpsidTag& other);
  ~csICCpsidTag() override;

  // Rebuilds the block as two records with zero profile IDs, each naming its
  // profile with a one-record mluc block (en_US) holding the string, one
  // 16-bit unit per character (bytes above 127 as their Latin-1 code points;
  // only ASCII is meant), padded with zeros to a multiple of 4 bytes. The
  // first 12 bytes are kept apart from the count, which becomes 2.
  // 0, or -1 with a logged entry for a tag without a block, a null string or
  // strings too long for a tag.
  int setDescriptions(const char* first, const char* second);
};

#endif
