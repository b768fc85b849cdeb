#ifndef GAMUTRY_TESTS_LCMSORACLE_H
#define GAMUTRY_TESTS_LCMSORACLE_H

// Our converter against a Little CMS 2 transform of the same profile,
// direction and intent, 16-bit in and out: the largest difference in code
// values over a set of inputs. Tests that link lcms2 only.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "LogProbe.h"
#include "csICCProfile.h"
#include "csICCProfileConverter.h"

namespace testsupport {

struct LcmsProfile {
  cmsHPROFILE h;
  explicit LcmsProfile(cmsHPROFILE p) : h(p) {}
  ~LcmsProfile() {
    if (h) cmsCloseProfile(h);
  }
  LcmsProfile(const LcmsProfile&) = delete;
  LcmsProfile& operator=(const LcmsProfile&) = delete;
};

// Every combination of `steps` evenly spaced values per channel.
inline std::vector<uint16_t> gridInputs(unsigned channels, unsigned steps) {
  std::vector<uint16_t> v;
  std::vector<unsigned> idx(channels, 0);
  for (;;) {
    for (unsigned c = 0; c < channels; ++c)
      v.push_back(uint16_t((uint32_t(idx[c]) * 65535u + (steps - 1) / 2) / (steps - 1)));
    unsigned c = 0;
    while (c < channels && ++idx[c] == steps) idx[c++] = 0;
    if (c == channels) break;
  }
  return v;
}

// The PCS side of Little CMS's transforms.
enum class Pcs { Lab4, XYZ };

struct Comparison {
  int worst = -1;        // largest per-channel difference, code values
  std::string where;     // the pixel where it occurred
  size_t excused = 0;    // differences the caller's rule counts as none
  int excusedWorst = 0;  // the largest of those
};

// Whether two different output values of a channel stand for the same thing
// (for example, both ends of a flat run of a tone curve).
using SameOutput = std::function<bool(unsigned channel, uint16_t ours, uint16_t theirs)>;

// The largest difference between two output buffers of `nOut` channels for
// the inputs `in` of `nIn` channels.
inline Comparison largestDifference(const std::vector<uint16_t>& in, unsigned nIn,
                                    const std::vector<uint16_t>& ours,
                                    const std::vector<uint16_t>& theirs, unsigned nOut,
                                    const SameOutput& same = nullptr) {
  Comparison result;
  result.worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const int d = std::abs(int(ours[i]) - int(theirs[i]));
    if (d > 0 && same && same(unsigned(i % nOut), ours[i], theirs[i])) {
      ++result.excused;
      result.excusedWorst = std::max(result.excusedWorst, d);
      continue;
    }
    if (d > result.worst) {
      result.worst = d;
      const size_t px = i / nOut;
      result.where = "pixel (";
      for (unsigned c = 0; c < nIn; ++c) result.where += std::to_string(in[px * nIn + c]) + " ";
      result.where += ") channel " + std::to_string(i % nOut) + ": ours " +
                      std::to_string(ours[i]) + ", Little CMS " + std::to_string(theirs[i]);
    }
  }
  return result;
}

// `ours` converts with (dir, intent, white mode 0); Little CMS chains
// `device` with its Lab (version 4) or XYZ profile. The device side takes
// the intent, the PCS side relative colorimetric, so that no version 4
// profile is used in a perceptual or saturation intent (that would switch on
// Little CMS's black point compensation): both make the same table lookup.
inline Comparison compareWithLcms(csICCProfile& ours, cmsHPROFILE device, int dir, int intent,
                                  Pcs pcsSide, const std::vector<uint16_t>& in,
                                  const SameOutput& same = nullptr) {
  Comparison result;
  csICCProfileConverter conv(&ours, dir, intent, 0);
  if (conv.prepare() != 0) {
    ADD_FAILURE() << "prepare failed\n" << logAsText();
    return result;
  }
  const unsigned nIn = unsigned(conv.numInputChannels());
  const unsigned nOut = unsigned(conv.numOutputChannels());
  LcmsProfile pcs(pcsSide == Pcs::Lab4 ? cmsCreateLab4Profile(nullptr) : cmsCreateXYZProfile());
  if (!device || !pcs.h) return result;
  const cmsUInt32Number pcsFormat = pcsSide == Pcs::Lab4 ? TYPE_Lab_16 : TYPE_XYZ_16;
  const cmsUInt32Number deviceFormat = COLORSPACE_SH(_cmsLCMScolorSpace(cmsGetColorSpace(device))) |
                                       CHANNELS_SH(dir == 0 ? nIn : nOut) | BYTES_SH(2);
  cmsHPROFILE chain[2];
  cmsUInt32Number intents[2];
  cmsBool bpc[2] = {FALSE, FALSE};
  cmsFloat64Number adaptation[2] = {1.0, 1.0};
  const bool forward = dir == 0;
  chain[forward ? 0 : 1] = device;
  chain[forward ? 1 : 0] = pcs.h;
  intents[forward ? 0 : 1] = cmsUInt32Number(intent);
  intents[forward ? 1 : 0] = INTENT_RELATIVE_COLORIMETRIC;
  cmsHTRANSFORM xf = cmsCreateExtendedTransform(
      nullptr, 2, chain, bpc, intents, adaptation, nullptr, 0, forward ? deviceFormat : pcsFormat,
      forward ? pcsFormat : deviceFormat, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  if (!xf) {
    ADD_FAILURE() << "Little CMS made no transform";
    return result;
  }
  const size_t count = in.size() / nIn;
  std::vector<uint16_t> scratch = in, ourOut(count * nOut), theirOut(count * nOut);
  conv.convert(scratch.data(), ourOut.data(), unsigned(count), 0, 0);
  cmsDoTransform(xf, in.data(), theirOut.data(), cmsUInt32Number(count));
  cmsDeleteTransform(xf);

  return largestDifference(in, nIn, ourOut, theirOut, nOut, same);
}

// Our B2A converter against Little CMS evaluating the same B2A table of
// `intent` with its default (tetrahedral) interpolation, with the legacy Lab
// encoding a lut16 Lab table needs done in front of it: the like-for-like
// check of the separation path (a Lab transform would evaluate it
// trilinearly).
inline Comparison compareWithLcmsTable(csICCProfile& ours, cmsHPROFILE device, int intent,
                                       const std::vector<uint16_t>& in) {
  Comparison result;
  csICCProfileConverter conv(&ours, 1, intent, 0);
  if (conv.prepare() != 0) return result;
  const cmsTagSignature sig = cmsTagSignature(0x42324130u + uint32_t(intent));  // B2An
  const cmsPipeline* table = static_cast<const cmsPipeline*>(cmsReadTag(device, sig));
  if (!table) return result;
  const unsigned nOut = unsigned(conv.numOutputChannels());
  const size_t count = in.size() / 3;
  std::vector<uint16_t> scratch = in, ours16(count * nOut), theirs(count * nOut);
  conv.convert(scratch.data(), ours16.data(), unsigned(count), 0, 0);
  for (size_t px = 0; px < count; ++px) {
    uint16_t pcs[3];
    for (int c = 0; c < 3; ++c)
      pcs[c] = conv.lab16In() ? uint16_t((uint32_t(in[3 * px + c]) * 65281u + 32768u) >> 16)
                              : in[3 * px + c];
    cmsPipelineEval16(pcs, &theirs[px * nOut], table);
  }
  return largestDifference(in, 3, ours16, theirs, nOut);
}

// Prints the figure and checks it against the tolerance.
inline void reportComparison(const std::string& what, const Comparison& c, int tolerance) {
  const std::string excused = c.excused ? ", " + std::to_string(c.excused) +
                                              " equivalent outputs differing by up to " +
                                              std::to_string(c.excusedWorst)
                                        : std::string();
  std::printf("[ against Little CMS ] %-60s largest difference %5d (%s)%s\n", what.c_str(), c.worst,
              c.where.c_str(), excused.c_str());
  EXPECT_GE(c.worst, 0) << what;
  EXPECT_LE(c.worst, tolerance) << what << " at " << c.where;
}

}  // namespace testsupport

#endif
