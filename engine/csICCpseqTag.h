#ifndef CSICCPSEQTAG_H
#define CSICCPSEQTAG_H

// Profile sequence ("pseq"): the profiles a device link was made from, one
// description each, laid out one after another:
//
//    0 "pseq"   8 number of descriptions (uInt32)   12 first description
//
// A description is 20 fixed bytes (device manufacturer and model signatures,
// device attributes as uInt64, technology signature) followed by two complete
// embedded blocks, each a "desc" or an "mluc" block: the manufacturer and the
// model description. Their lengths are measured from their own counts, so
// finding description k walks over the k before it; the walk never leaves the
// tag's block and stops with a logged warning where a description would.

#include <cstdint>

#include "csICCProfileHeader.h"
#include "csICCTag.h"

class csICCpseqTag : public csICCTag {
 public:
  // Signature pseq and an empty sequence (12 bytes, count 0).
  csICCpseqTag();
  // Tag factory: copies the block, checks nothing.
  csICCpseqTag(icSig signature, uint32_t size, const uint8_t* data);
  csICCpseqTag(const csICCpseqTag& other);
  csICCpseqTag& operator=(const csICCpseqTag& other);
  ~csICCpseqTag() override;

  // The count at offset 8 (0 without data).
  uint32_t count() const;

  // Offset of description `index` from the start of the block, or 0 when
  // there is no such description or the walk to it fails (logged).
  uint32_t findDescriptionOffset(uint32_t index) const;

  // The fixed fields of description `index`; null outputs are skipped.
  // 0, or -1 (logged) when it cannot be found or one of its embedded
  // descriptions is not a complete desc or mluc block within the tag.
  int getDescription(uint32_t index, icSig* manufacturer, icSig* model, uint64_t* attributes,
                     icSig* technology) const;

  // Appends a description of the profile with header `header`: its
  // manufacturer, model and attributes, technology 0 (wanting a technology
  // only logs that it is not implemented), then the two description tags'
  // blocks, each a desc or mluc block measured from its own counts. A missing
  // description (null, or a tag without data) is stored as an empty desc
  // block so that the sequence stays readable. 0, or -1 with a logged error;
  // the tag is then unchanged.
  int appendDescription(const csICCProfileHeader& header, bool technology,
                        const csICCTag* manufacturerDesc, const csICCTag* modelDesc);

 private:
  // Walks `index` descriptions from offset 12; *offset is where the next one
  // starts. -1 (logged) when a description on the way is damaged.
  int walk(uint32_t index, uint32_t* offset) const;
  // Checks description `number` at `offset` and gives its length.
  int measureDescription(uint32_t offset, uint32_t number, uint32_t* length) const;
};

#endif
