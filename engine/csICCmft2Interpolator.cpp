/*
 * Binds the interpolator to a lut16 tag object and keeps the tag's tables in host order for the
 * integer grid kernel, whose Cell::load reads plain host words. Without a successful setup, tag2_
 * stays null, prepare16 does nothing and entryKind reports big-endian entries.
 */
#include "csICCmft2Interpolator.h"

#include "csICCLog.h"
#include "csICCmft2Tag.h"

csICCmft2Interpolator::csICCmft2Interpolator(csICCmftTag* tag)
    : csICCmftInterpolator(tag), tag2_(nullptr) {
  setup();
}

csICCmft2Interpolator::~csICCmft2Interpolator() {}

int csICCmft2Interpolator::setup() {
  // Cleared first, so a failed setup leaves no pointer to an earlier tag.
  tag2_ = nullptr;
  if (setupFrom(makeSig("mft2")) != 0) return -1;
  tag2_ = dynamic_cast<csICCmft2Tag*>(tag_);
  if (!tag2_) {
    // An 'mft2' block held by some other class: its byte order is unknown.
    valid_ = false;
    logError("tag mismatch", "tag '%4s' holds lut16 data but is not a lut16 tag object",
             SigText(tag_->signature()).text);
    return -1;
  }
  return 0;
}

csICCmftInterpolator::EntryKind csICCmft2Interpolator::entryKind() const {
  // Follows the tag's current order, so it reports ENTRY_HOST only after prepare16 has converted
  // the tables.
  return tag2_ && tag2_->nativeOrder() ? ENTRY_HOST : ENTRY_BIG_ENDIAN;
}

void csICCmft2Interpolator::prepare16() {
  if (tag2_) tag2_->toNativeOrder();
}

void csICCmft2Interpolator::interpolateGrid(const uint16_t* in, uint16_t* out, size_t count,
                                            size_t inStride, size_t outStride) {
  gridStep16<Cell>(in, out, count, inStride, outStride);
}
