#ifndef CSICCSPACE_H
#define CSICCSPACE_H

// Colour-space signatures a profile header may carry (header offsets 16 and
// 20), with their channel counts and the value range of each channel.

#include <cstdint>

#include "csICCCodec.h"

class csICCSpace {
 public:
  static constexpr int MAX_CHANNELS = 16;
  // Number of rows of the colour-space table.
  static constexpr int NUM_SPACES = 43;

  // Looks the signature up; every channel gets the range 0..100, except the a
  // and b channels of "Lab " (-128..127). An unknown signature has index -1 and
  // no channels.
  explicit csICCSpace(icSig signature = 0);
  virtual ~csICCSpace();

  icSig signature() const { return signature_; }
  int index() const { return index_; }
  bool isKnown() const { return index_ != -1; }
  // The table's channel count, 0 for an unknown signature.
  int numChannels() const;

  // Range of one channel; a channel not below numChannels() is a programming
  // error (assertion "channel < numChannels()"; 0 in a build without asserts).
  float minimum(int channel) const;
  float maximum(int channel) const;
  const float* minima() const { return minimum_; }
  const float* maxima() const { return maximum_; }

  // Table look-ups without an object: the row of a signature (or -1), the
  // channel count of a signature (0 when unknown), the signature of a row (0
  // when the row does not exist).
  static int indexOf(icSig signature);
  static int channelsOf(icSig signature);
  static icSig signatureAt(int index);

 private:
  icSig signature_;
  float minimum_[MAX_CHANNELS];
  float maximum_[MAX_CHANNELS];
  int index_;
};

#endif
