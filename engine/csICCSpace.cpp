/*
 * Maps a colour-space signature to its row in a fixed table and to the channel count stored there,
 * and gives each channel a value range. The static look-ups scan the table directly. An object
 * stores its signature, the row found once at construction, and per-channel minimum and maximum
 * arrays sized for the largest count.
 */
#include "csICCSpace.h"

#include <cassert>

namespace {

struct SpaceRow {
  icSig signature;
  int channels;
};

// Row order fixes the indices that index(), indexOf and signatureAt use. The array is sized by
// NUM_SPACES, so adding a row means raising that constant.
constexpr SpaceRow SPACES[csICCSpace::NUM_SPACES] = {
    {makeSig("GRAY"), 1},  {makeSig("XYZ "), 3},  {makeSig("Lab "), 3},  {makeSig("Luv "), 3},
    {makeSig("YCbr"), 3},  {makeSig("Yxy "), 3},  {makeSig("RGB "), 3},  {makeSig("HSV "), 3},
    {makeSig("HLS "), 3},  {makeSig("CMY "), 3},  {makeSig("CMYK"), 4},  {makeSig("1CLR"), 1},
    {makeSig("2CLR"), 2},  {makeSig("3CLR"), 3},  {makeSig("4CLR"), 4},  {makeSig("5CLR"), 5},
    {makeSig("6CLR"), 6},  {makeSig("7CLR"), 7},  {makeSig("8CLR"), 8},  {makeSig("9CLR"), 9},
    {makeSig("ACLR"), 10}, {makeSig("BCLR"), 11}, {makeSig("CCLR"), 12}, {makeSig("DCLR"), 13},
    {makeSig("ECLR"), 14}, {makeSig("FCLR"), 15}, {makeSig("GCLR"), 16}, {makeSig("MCH1"), 1},
    {makeSig("MCH2"), 2},  {makeSig("MCH3"), 3},  {makeSig("MCH4"), 4},  {makeSig("MCH5"), 5},
    {makeSig("MCH6"), 6},  {makeSig("MCH7"), 7},  {makeSig("MCH8"), 8},  {makeSig("MCH9"), 9},
    {makeSig("MCHA"), 10}, {makeSig("MCHB"), 11}, {makeSig("MCHC"), 12}, {makeSig("MCHD"), 13},
    {makeSig("MCHE"), 14}, {makeSig("MCHF"), 15}, {makeSig("MCHG"), 16},
};

}  // namespace

// Linear scan over all rows; the first match wins.
int csICCSpace::indexOf(icSig signature) {
  for (int i = 0; i < NUM_SPACES; ++i)
    if (SPACES[i].signature == signature) return i;
  return -1;
}

int csICCSpace::channelsOf(icSig signature) {
  const int i = indexOf(signature);
  return i < 0 ? 0 : SPACES[i].channels;
}

icSig csICCSpace::signatureAt(int index) {
  return (index >= 0 && index < NUM_SPACES) ? SPACES[index].signature : 0;
}

csICCSpace::csICCSpace(icSig signature) : signature_(signature), index_(indexOf(signature)) {
  // All MAX_CHANNELS entries are filled whatever the channel count, so minima() and maxima() never
  // expose uninitialised values.
  for (int c = 0; c < MAX_CHANNELS; ++c) {
    minimum_[c] = 0.0f;
    maximum_[c] = 100.0f;
  }
  if (signature == makeSig("Lab ")) {
    minimum_[1] = minimum_[2] = -128.0f;
    maximum_[1] = maximum_[2] = 127.0f;
  }
}

csICCSpace::~csICCSpace() = default;

int csICCSpace::numChannels() const { return index_ < 0 ? 0 : SPACES[index_].channels; }

float csICCSpace::minimum(int channel) const {
  assert(channel < numChannels() && "channel < numChannels()");
  // A negative channel passes the assertion but is still caught here and yields 0.
  if (channel < 0 || channel >= numChannels()) return 0.0f;
  return minimum_[channel];
}

float csICCSpace::maximum(int channel) const {
  assert(channel < numChannels() && "channel < numChannels()");
  if (channel < 0 || channel >= numChannels()) return 0.0f;
  return maximum_[channel];
}
