#ifndef GAMUTRY_TESTS_LCMSORACLE_H
#define GAMUTRY_TESTS_LCMSORACLE_H

// Our converter against a Little CMS 2 transform of the same profile,
// direction and intent, 16-bit in and out: the largest difference in code
// values over a set of inputs. Tests that link lcms2 only.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdio>
#include <cstdlib>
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
  int worst = -1;     // largest per-channel difference, code values
  std::string where;  // the pixel where it occurred
};

// `ours` converts with (dir, intent, white mode 0); Little CMS chains
// `device` with its Lab (version 4) or XYZ profile. The device side takes
// the intent, the PCS side relative colorimetric, so that no version 4
// profile is used in a perceptual or saturation intent (that would switch on
// Little CMS's black point compensation): both make the same table lookup.
inline Comparison compareWithLcms(csICCProfile& ours, cmsHPROFILE device, int dir, int intent,
                                  Pcs pcsSide, const std::vector<uint16_t>& in) {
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

  result.worst = 0;
  for (size_t i = 0; i < ourOut.size(); ++i) {
    const int d = std::abs(int(ourOut[i]) - int(theirOut[i]));
    if (d > result.worst) {
      result.worst = d;
      const size_t px = i / nOut;
      result.where = "pixel (";
      for (unsigned c = 0; c < nIn; ++c) result.where += std::to_string(in[px * nIn + c]) + " ";
      result.where += ") channel " + std::to_string(i % nOut) + ": ours " +
                      std::to_string(ourOut[i]) + ", Little CMS " + std::to_string(theirOut[i]);
    }
  }
  return result;
}

// Prints the figure and checks it against the tolerance.
inline void reportComparison(const std::string& what, const Comparison& c, int tolerance) {
  std::printf("[ against Little CMS ] %-60s largest difference %5d (%s)\n", what.c_str(), c.worst,
              c.where.c_str());
  EXPECT_GE(c.worst, 0) << what;
  EXPECT_LE(c.worst, tolerance) << what << " at " << c.where;
}

}  // namespace testsupport

#endif
